// Tests of the game's text helpers: number answers, rounding and the signed decimal form.
#include "game/game_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace game {
namespace {

TEST(NumericValue, TakesTheLeadingNumberOfAnAnswer) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"", 0},       {"@", 0},    {"abc", 0},   {"3", 3},   {" 7", 7},
      {"12abc", 12}, {".4", 0.4}, {"2.5", 2.5}, {"-5", -5}, {"1e3", 1000},
      {"1E", 1},     {"1 0", 10}, {"+8", 8},    {"0", 0},   {"99x9", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value);
  }
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbourAndHoldsTheRange) {
  struct Case {
    double value;
    std::int64_t rounded;
  };
  const Case cases[] = {
      {0.4, 0},
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {2.6, 3},
      {-2.5, -2},
      {1e12, std::numeric_limits<std::int32_t>::max()},
      {-1e12, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
  }
}

TEST(SignedText, HasOneLeadingBlankForZeroAndPositiveValues) {
  EXPECT_EQ(SignedText(0), " 0");
  EXPECT_EQ(SignedText(1350), " 1350");
  EXPECT_EQ(SignedText(-20), "-20");
}

TEST(Clamp32, HoldsWideAmountsWithinTheField) {
  EXPECT_EQ(Clamp32(5'000'000'000LL), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Clamp32(-5'000'000'000LL), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Clamp32(-7), -7);
}

} // namespace
} // namespace game
