// Tests of the code page 437 literals and conversions.
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, GlyphLiteralsBecomeTheirCodePageBytes) {
  EXPECT_EQ("┌─┐"_cp437, std::string_view("\xDA\xC4\xBF", 3));
  EXPECT_EQ("█▀▄"_cp437, std::string_view("\xDB\xDF\xDC", 3));
  EXPECT_EQ("≡π"_cp437, std::string_view("\xF0\xE3", 2));
  EXPECT_EQ("↑↓→←"_cp437, std::string_view("\x18\x19\x1A\x1B", 4));
  EXPECT_EQ("Quit\r\n"_cp437, "Quit\r\n");
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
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
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes);
    }
  }
}
