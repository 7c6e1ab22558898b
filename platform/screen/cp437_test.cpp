// Tests of the code page 437 literals and conversions.
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, GlyphLiteralsBecomeTheirCodePageBytes) {
  EXPECT_EQ("┌─┐"_cp437, std::string_view("\xDA\xC4\xBF", 3));
  EXPECT_EQ("█▀▄"_cp437, std::string_view("\xDB\xDF\xDC", 3));
  EXPECT_EQ("≡π"_cp437, std::string_view("\xF0\xE3", 2));
  // The arrows sit at bytes 24 to 27, so FromUnicode finds them by searching the table, whereas
  // the CR and LF below are under 0x80 and map to themselves without a search.
  EXPECT_EQ("↑↓→←"_cp437, std::string_view("\x18\x19\x1A\x1B", 4));
  EXPECT_EQ("Quit\r\n"_cp437, "Quit\r\n");
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  // Byte 0 can't round-trip: the table shows it as a blank, and FromUnicode turns a blank into
  // 0x20.
  for (int byte = 0x20; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(cp437::FromUnicode(cp437::kToUnicode[static_cast<std::size_t>(byte)]), byte);
  }
  EXPECT_EQ(cp437::ToUtf8("\xC9\xCD\xBB"), "╔═╗");
}

TEST(Cp437, FromUtf8RefusesBrokenTextAndMissingGlyphs) {
  struct Case {
    const char* name;
    std::string utf8;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"box and letters", "╔═ é", true, "\xC9\xCD \x82"},
      {"cut in the middle of a glyph", std::string("\xE2\x95", 2), false, ""},
      {"a stray continuation byte", "\x80", false, ""},
      {"a glyph code page 437 lacks", "€", false, ""},
      {"four-byte character", "\xF0\x9F\x90\x8E", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    EXPECT_EQ(cp437::FromUtf8(c.utf8, bytes), c.ok);
    // On failure FromUtf8 leaves the bytes decoded before the bad character in the output, so they
    // are compared only on success.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}

TEST(Cp437, AUtf8TerminalGetsGlyphsAsUnicodeAndControlsAsTheyAre) {
  std::string out;
  cp437::AppendTerminalUtf8("\x1b[1;33m\xC9\xCD\xBB \x82\x7F\xFF\r\n\x07", out);
  EXPECT_EQ(out, "\x1b[1;33m╔═╗ é⌂\u00A0\r\n\x07");
  // Every glyph byte spells its own character, so a UTF-8 terminal never sees a lone byte above
  // 127 nor a C1 control.
  for (int byte = 0x7F; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string one;
    cp437::AppendTerminalUtf8(std::string(1, static_cast<char>(byte)), one);
    EXPECT_EQ(one, cp437::ToUtf8(static_cast<unsigned char>(byte)));
    // Each of these glyphs has a code point of 0x80 or more, hence at least two bytes: 0xFF is
    // U+00A0, spelled C2 A0.
    EXPECT_GE(one.size(), 2u);
  }
}

TEST(Cp437, TypedUtf8BecomesOneKeyACharacter) {
  const char unknown = static_cast<char>(cp437::kUnknownKey);
  // In the overlong case C0 80 decodes to 0, below the 0x80 minimum for two bytes. In C3 C3 A9 the
  // second C3 ends the first character with an unknown key and starts its own, which A9 completes
  // as 0xE9, é, key 0x82.
  struct Case {
    const char* name;
    std::string typed;
    std::string keys;
  } cases[] = {
      {"ASCII and an escape sequence", "a\x1b[A\r", "a\x1b[A\r"},
      {"letters CP437 has", "éÑ½", "\x82\xA5\xAB"},
      {"box glyph", "╔", "\xC9"},
      {"a character CP437 lacks", "€x", std::string(1, unknown) + "x"},
      {"four bytes", "\xF0\x9F\x90\x8E", std::string(1, unknown)},
      {"a glyph CP437 keeps below 128 is no control key", "☺⌂", std::string(2, unknown)},
      {"overlong spelling of NUL", std::string("\xC0\x80", 2), std::string(1, unknown)},
      {"cut short by ASCII",
       "\xE2\x95"
       "A",
       std::string(1, unknown) + "A"},
      {"cut short by a new character", "\xC3\xC3\xA9", std::string(1, unknown) + "\x82"},
      {"a stray continuation byte", "\x80", std::string(1, unknown)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh decoder for each case keeps an unfinished character from leaking into the next.
    cp437::Utf8Keys decoder;
    std::string keys;
    for (const char byte : c.typed) {
      decoder.Take(static_cast<unsigned char>(byte), keys);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(Cp437, ResetForgetsACharacterCutShort) {
  cp437::Utf8Keys decoder;
  std::string keys;
  decoder.Take(0xE2, keys);
  // 0xE2 leaves two continuation bytes pending; without the reset, 'a' would yield kUnknownKey
  // first and then itself.
  decoder.Reset();
  decoder.Take('a', keys);
  EXPECT_EQ(keys, "a");
}
