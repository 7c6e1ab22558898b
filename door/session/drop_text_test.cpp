// Tests of the drop files' lenient number parse and substrings.
#include "door/session/drop_text.h"

#include <gtest/gtest.h>

namespace door::drop {
namespace {

TEST(DropNumber, LenientParse) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"110", 110},
      {"  42", 42},
      {"1:", 1},
      {"-5 minutes", -5},
      {"+7", 7},
      {"", 0},
      {"COM1", 0},
      {"2.5", 2},
      {"3.5", 4},
      {"2.51", 3},
      {"0.4", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Number(c.text), c.value);
  }
}

TEST(DropText, SubstringsNeverRunPastTheText) {
  EXPECT_EQ(Mid("COM1:", 4), "1:");
  EXPECT_EQ(Mid("COM", 4), "");
  EXPECT_EQ(Mid("01/28/94", 4, 2), "28");
  EXPECT_EQ(Right("94", 5), "94");
  EXPECT_EQ(ComPortOf("COM12"), 12);
  EXPECT_EQ(MinuteOfHhMm("09:30"), 570);
  EXPECT_EQ(SignedNumberText(10), " 10");
  EXPECT_EQ(SignedNumberText(-3), "-3");
}

TEST(DropLineText, TheLineEndIsEveryTrailingCrAndNulsPadAsBlanks) {
  using namespace std::string_literals;
  struct Case {
    std::string raw;
    std::string line;
  };
  const Case cases[] = {
      {"COM0:", "COM0:"},
      {"Y\r", "Y"},     // CR CR LF, one CR already gone with the line feed
      {"Y\r\r\r", "Y"}, // every CR of the end
      {"JOHN\0\0\0"s, "JOHN   "},
      {"JOHN \0\r"s, "JOHN  "},
      {"A\rB", "A\rB"},   // a CR inside the line stays
      {"A\0B"s, "A\0B"s}, // so does a NUL
      {"\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DropLineText(c.raw), c.line);
  }
}

} // namespace
} // namespace door::drop
