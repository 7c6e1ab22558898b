// The two-digit fields of dates and times, and repeated glyphs.
#include "platform/text/fields.h"

#include <gtest/gtest.h>

namespace ascii {
namespace {

TEST(Fields, TwoDigitsKeepTheLastTwoDigits) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "00"}, {7, "07"}, {59, "59"}, {100, "00"}, {2026, "26"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TwoDigits(c.value), c.text) << c.value;
  }
}

TEST(Fields, RepeatsAWholeGlyph) {
  EXPECT_EQ(Repeat("═", 3), "═══");
  EXPECT_EQ(Repeat("x", 0), "");
  EXPECT_EQ(Repeat("x", -1), "");
}

} // namespace
} // namespace ascii
