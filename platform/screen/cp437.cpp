// Code page 437 bytes turned into UTF-8 for the sysop's terminal, and UTF-8 into code page 437.
#include "platform/screen/cp437.h"

namespace cp437 {

std::string ToUtf8(unsigned char byte) {
  const char32_t cp = kToUnicode[byte];
  std::string out;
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

} // namespace cp437
