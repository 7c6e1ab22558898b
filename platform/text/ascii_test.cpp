// ASCII letter case and trimming: bytes above 127 (CP437 letters) never change.
#include "platform/text/ascii.h"

#include <gtest/gtest.h>

namespace ascii {
namespace {

TEST(Ascii, ChangesTheCaseOfAToZOnly) {
  EXPECT_EQ(Upper("Joe's \x81"
                  "ber-Horse 9"),
            "JOE'S \x81"
            "BER-HORSE 9");
  EXPECT_EQ(Lower("JOE \x9A"), "joe \x9A");
  EXPECT_TRUE(SameIgnoringCase("racelot.bul", "RACELOT.BUL"));
  EXPECT_FALSE(SameIgnoringCase("\x81", "\x9A")); // CP437 u-umlaut and U-umlaut stay apart
  EXPECT_FALSE(SameIgnoringCase("ab", "abc"));
}

TEST(Ascii, TrimsTheBlanksItIsGiven) {
  EXPECT_EQ(Trim("  Main BBS  "), "Main BBS");
  EXPECT_EQ(Trim("\t x \t"), "\t x \t");
  EXPECT_EQ(Trim("\t x \t", kSpaceAndTab), "x");
  EXPECT_EQ(TrimLeft("  x  "), "x  ");
  EXPECT_EQ(TrimRight("  x  "), "  x");
  EXPECT_EQ(Trim("    "), "");
}

} // namespace
} // namespace ascii
