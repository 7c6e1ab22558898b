// Code page 437 bytes turned into UTF-8 for the sysop's terminal, and UTF-8 into code page 437.
#include "platform/screen/cp437.h"

namespace cp437 {

namespace {

void AppendCodePoint(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The smallest code point of each length: a longer spelling of a smaller one is broken UTF-8.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

} // namespace

std::string ToUtf8(unsigned char byte) {
  std::string out;
  AppendCodePoint(kToUnicode[byte], out);
  return out;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    out += ToUtf8(static_cast<unsigned char>(c));
  }
  return out;
}

bool FromUtf8(std::string_view utf8, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    char byte = 0;
    if (!NextByte(utf8, i, byte)) {
      return false;
    }
    bytes += byte;
  }
  return true;
}

void AppendTerminalUtf8(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x7F) {
      out += c;
    } else {
      AppendCodePoint(kToUnicode[byte], out);
    }
  }
}

void Utf8Keys::Take(unsigned char byte, std::string& keys) {
  if (pending_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
      if (--pending_ > 0) {
        return;
      }
      const int cp437 = code_point_ >= kSmallest[length_] ? FromUnicode(code_point_) : -1;
      keys += static_cast<char>(cp437 >= 0x80 ? cp437 : kUnknownKey);
      return;
    }
    // The character was cut short; this byte starts afresh.
    pending_ = 0;
    keys += static_cast<char>(kUnknownKey);
  }
  if (byte < 0x80) {
    keys += static_cast<char>(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    code_point_ = byte & 0x1Fu;
    pending_ = length_ = 2;
  } else if ((byte & 0xF0) == 0xE0) {
    code_point_ = byte & 0x0Fu;
    pending_ = length_ = 3;
  } else if ((byte & 0xF8) == 0xF0) {
    code_point_ = byte & 0x07u;
    pending_ = length_ = 4;
  } else {
    keys += static_cast<char>(kUnknownKey); // a stray continuation byte or no UTF-8 lead at all
  }
  if (pending_ > 0) {
    --pending_;
  }
}

} // namespace cp437
