// The number scanner under each of its rules, as the readers of drop files, the configuration
// file, the score file and callers' answers use them.
#include "platform/text/number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace ascii {
namespace {

// The tables pair a text with the result expected of it, and one loop per table runs the rows,
// with the text attached to a failure so that the row can be found. The scan itself is checked
// field by field in the first test; the later ones pass a scanned number on to WholeValue or
// RealValue, or give ConnectRateNumber the raw text, and check the value alone.
constexpr std::int64_t kLow32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHigh32 = std::numeric_limits<std::int32_t>::max();

TEST(ScanNumber, TakesTheNumberAtTheStartUnderEachRule) {
  const NumberRules kDefault{};
  const NumberRules kTabsToo{.skip = kSpaceAndTab};
  const NumberRules kWholeOnly{.fraction = false};
  // Blanks inside and a limited exponent together: "- 1 2.5" has to give 12 and 5, with all 7
  // characters counted.
  const NumberRules kVal{.blanks_inside = true, .exponent = true, .exponent_length = 5};
  const NumberRules kReal{.exponent = true};
  struct Case {
    const char* text;
    // A reference, so the rules must be named objects that outlive the table; a temporary written
    // in a row would be gone before the loop runs.
    const NumberRules& rules;
    std::size_t length;
    bool negative;
    const char* whole;
    const char* fraction;
    const char* exponent;
  };
  const Case cases[] = {
      {"  42 apples", kDefault, 4, false, "42", "", ""},
      {"-7.25x", kDefault, 5, true, "7", "25", ""},
      {"+.5", kDefault, 3, false, "", "5", ""},
      {"5.", kDefault, 2, false, "5", "", ""},
      {"\t12", kDefault, 0, false, "", "", ""}, // a tab is no blank in a stored field
      {"\t12", kTabsToo, 3, false, "12", "", ""},
      {"3.9", kWholeOnly, 1, false, "3", "", ""},
      {"- 1 2.5", kVal, 7, true, "12", "5", ""},
      {"1E3", kDefault, 1, false, "1", "", ""}, // no exponent unless asked for
      {"1d-3", kReal, 4, false, "1", "", "-3"},
      {"2E", kReal, 1, false, "2", "", ""}, // a letter without digits is not an exponent
      {"2E+", kReal, 1, false, "2", "", ""},
      {"1E+123456", kVal, 7, false, "1", "", "+1234"}, // five characters, the sign counted
      {"", kDefault, 0, false, "", "", ""},
      {"-", kDefault, 0, false, "", "", ""},
      {".", kDefault, 0, false, "", "", ""},
      {"abc", kDefault, 0, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScannedNumber n = ScanNumber(c.text, c.rules);
    // The length tells apart texts with equal digits: "5." takes 2 characters where "5" would take
    // 1.
    EXPECT_EQ(n.length, c.length);
    EXPECT_EQ(n.negative, c.negative);
    EXPECT_EQ(n.whole, c.whole);
    EXPECT_EQ(n.fraction, c.fraction);
    EXPECT_EQ(n.exponent, c.exponent);
  }
}

TEST(WholeValue, RoundsOrDropsTheFractionAndHoldsTheLimits) {
  struct Case {
    const char* text;
    Fraction fraction;
    std::int64_t low;
    std::int64_t high;
    std::int64_t value;
  };
  // The halves come in pairs, odd and even, on both sides of zero: 7.5 goes to 8 but 6.5 to 6, and
  // -3.5 to -4 but -2.5 to -2. The 26-digit numbers are too long for 64 bits, so they pass only if
  // the value is capped while its digits are added up.
  const Case cases[] = {
      {"7.9", Fraction::kDropped, kLow32, kHigh32, 7},
      {"7.5", Fraction::kHalfToEven, kLow32, kHigh32, 8},
      {"6.5", Fraction::kHalfToEven, kLow32, kHigh32, 6},
      {"6.50000000000000000001", Fraction::kHalfToEven, kLow32, kHigh32, 7},
      {"-2.5", Fraction::kHalfToEven, kLow32, kHigh32, -2},
      {"-3.5", Fraction::kHalfToEven, kLow32, kHigh32, -4},
      {"99999999999999999999999999", Fraction::kDropped, kLow32, kHigh32, kHigh32},
      {"-2147483648", Fraction::kDropped, kLow32, kHigh32, kLow32},
      {"-99999999999999999999999999", Fraction::kDropped, kLow32, kHigh32, kLow32},
      {"40000", Fraction::kDropped, -32767, 32767, 32767},
      {"-40000", Fraction::kDropped, -32767, 32767, -32767},
      {"none", Fraction::kHalfToEven, kLow32, kHigh32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Default rules leave the exponent out of the scan; "none" yields no digits, which count as 0.
    EXPECT_EQ(WholeValue(ScanNumber(c.text), c.fraction, c.low, c.high), c.value);
  }
}

TEST(RealValue, ReadsTheExponentAndReportsWhatNoDoubleHolds) {
  const NumberRules kReal{.exponent = true};
  // The scan drops the letter D, so strtod sees an exponent it can read: 1.5 times 100, negated.
  EXPECT_DOUBLE_EQ(RealValue(ScanNumber("-1.5D2", kReal)), -150.0);
  EXPECT_DOUBLE_EQ(RealValue(ScanNumber(".25", kReal)), 0.25);
  EXPECT_DOUBLE_EQ(RealValue(ScanNumber("x", kReal)), 0.0);
  // 999 is beyond a double's largest power of ten, about 308, and strtod answers an overflow with
  // infinity.
  EXPECT_TRUE(std::isinf(RealValue(ScanNumber("1E999", kReal))));
}

TEST(ConnectRateNumber, TakesTheLeadingDigitsOfTheRate) {
  const struct {
    const char* rate;
    // An empty optional sets "no rate" apart from a rate of 0.
    std::optional<std::int64_t> number;
  } cases[] = {
      {"38400", 38400},        {"  9600", 9600},
      {"14400/ARQ", 14400},    {"99999999999", 1'000'000'000},
      {"LOCAL", std::nullopt}, {"", std::nullopt},
      {"   ", std::nullopt},   {"-9600", std::nullopt},
      {"+9600", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConnectRateNumber(c.rate), c.number) << c.rate;
  }
}

} // namespace
} // namespace ascii
