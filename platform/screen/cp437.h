// Code page 437, the character set of every text the door shows.
//
// The door's texts are written in the source with their real glyphs and turned into CP437 bytes
// at compile time: "┌──┐"_cp437 is a std::string_view of the four bytes 218 196 196 191. A glyph
// that CP437 lacks is a compile error. The local screen turns the bytes back into Unicode only when
// it draws them on the sysop's terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// Unicode code point of each CP437 byte as the PC's screen shows it. Bytes 0 to 31 and 127 are
// the PC's picture glyphs (they are drawn, not obeyed, when they sit in a screen cell).
inline constexpr std::array<char32_t, 256> kToUnicode = {
    // 0x00: the PC's control-code pictures
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20: ASCII
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80: accented letters and currency
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 0xB0: shades and box drawing
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0: Greek letters and mathematics
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// The CP437 byte for a code point, or -1 when CP437 has no such glyph. ASCII (controls included)
// maps to itself, so that "\r\n" and ESC stay what they are.
constexpr int FromUnicode(char32_t code_point) {
  if (code_point < 0x80) {
    return static_cast<int>(code_point);
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (kToUnicode[static_cast<std::size_t>(byte)] == code_point) {
      return byte;
    }
  }
  return -1;
}

// A UTF-8 string literal as a template argument.
template <std::size_t N> struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      text[i] = literal[i];
    }
  }
};

template <std::size_t N> struct Encoded {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

// Decodes the UTF-8 character at `i` (one to three bytes: CP437 has no four-byte glyphs) into
// its CP437 byte and moves `i` past it. False for broken UTF-8 or a glyph CP437 lacks.
constexpr bool NextByte(std::string_view utf8, std::size_t& i, char& byte) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  char32_t code_point = lead;
  std::size_t length = 1;
  if ((lead & 0xE0) == 0xC0) {
    code_point = lead & 0x1Fu;
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    code_point = lead & 0x0Fu;
    length = 3;
  } else if (lead >= 0x80) {
    return false;
  }
  if (i + length > utf8.size()) {
    return false;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[i + k]);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  const int value = FromUnicode(code_point);
  if (value < 0) {
    return false;
  }
  byte = static_cast<char>(value);
  i += length;
  return true;
}

template <std::size_t N> consteval Encoded<N> Encode(const Utf8Literal<N>& literal) {
  Encoded<N> out;
  const std::string_view text(literal.text, N - 1);
  for (std::size_t i = 0; i < text.size();) {
    if (!NextByte(text, i, out.bytes[out.size++])) {
      throw "text holds a character outside code page 437";
    }
  }
  return out;
}

template <Utf8Literal S> inline constexpr auto kEncoded = Encode(S);

// UTF-8 of one CP437 byte, for drawing on the sysop's terminal and for readable test output.
std::string ToUtf8(unsigned char byte);
// UTF-8 of a CP437 byte string.
std::string ToUtf8(std::string_view bytes);
// CP437 bytes of a UTF-8 text; false when it is broken UTF-8 or holds a glyph CP437 lacks.
bool FromUtf8(std::string_view utf8, std::string& bytes);

// What a UTF-8 terminal gets for the door's bytes: control characters and ASCII as they are (so
// ANSI sequences are untouched), every glyph byte from 127 up as the UTF-8 of its character.
void AppendTerminalUtf8(std::string_view bytes, std::string& out);

// The key for a character a UTF-8 terminal typed that CP437 has no glyph for above 127, or for
// broken UTF-8: above 127 like every other such key, so that the line editor refuses it.
inline constexpr unsigned char kUnknownKey = 0xFE; // ■

// Turns what a UTF-8 terminal types into the door's keys, byte by byte: ASCII stays as it is, a
// character of several bytes becomes one key, its CP437 byte when CP437 has it above 127 (never a
// control character or DEL), else kUnknownKey.
class Utf8Keys {
public:
  // Appends the keys that `byte` completes: none inside a character, one, or two when it cuts
  // short a broken sequence and is itself a key.
  void Take(unsigned char byte, std::string& keys);
  // Forgets a character cut short (the input was flushed).
  void Reset() { pending_ = 0; }

private:
  char32_t code_point_ = 0;
  int pending_ = 0; // continuation bytes still to come
  int length_ = 0;  // bytes of the character being read
};

} // namespace cp437

// "╔═╗"_cp437: the literal's CP437 bytes, converted at compile time.
template <cp437::Utf8Literal S> constexpr std::string_view operator""_cp437() {
  return {cp437::kEncoded<S>.bytes.data(), cp437::kEncoded<S>.size};
}
