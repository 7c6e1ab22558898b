// The lenient number scanner behind every number the door reads from a drop file, a
// configuration file, a score file or a caller's answer: the number at the start of the text is
// taken and the rest ignored, and no number reads as 0. The readers differ only in the rules
// below, which each names where it scans.
#pragma once

#include "platform/text/ascii.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ascii {

struct NumberRules {
  // Characters passed over before the number.
  std::string_view skip = kSpace;
  // Blanks and tabs anywhere in the text are passed over, as BASIC's VAL does ("1 2" is 12).
  bool blanks_inside = false;
  // A "." and the digits after it.
  bool fraction = true;
  // "E" or "D" (either case), an optional sign and at least one digit; "1E" is just 1.
  bool exponent = false;
  // At most this many characters of the exponent after its letter, its sign included.
  std::size_t exponent_length = std::string::npos;
};

struct ScannedNumber {
  // Characters of the text the number took, what was skipped before it included; 0 when the text
  // holds no number.
  std::size_t length = 0;
  bool negative = false;
  std::string whole;    // the digits before the point
  std::string fraction; // the digits after it
  std::string exponent; // its sign and digits, empty when there is none

  bool HasDigits() const { return !whole.empty() || !fraction.empty(); }
};

ScannedNumber ScanNumber(std::string_view text, const NumberRules& rules = {});

enum class Fraction {
  kDropped,    // 7.9 is 7
  kHalfToEven, // 7.5 is 8, 6.5 is 6, 6.51 is 7
};

// The number as a whole number held within [low, high] (limits within 2^40); the exponent is not
// applied. Exact for any count of digits.
std::int64_t WholeValue(const ScannedNumber& number, Fraction fraction, std::int64_t low,
                        std::int64_t high);

// The number as the nearest double, infinite when the exponent carries it beyond the doubles;
// 0 when there is no number.
double RealValue(const ScannedNumber& number);

// The number a connect rate starts with after its blanks ("14400/ARQ" is 14400), held at 10^9;
// none when no digit comes first ("LOCAL", "TELNET", empty).
std::optional<std::int64_t> ConnectRateNumber(std::string_view connect_rate);

// A field that is one decimal number and nothing else, as the door's own data files write them;
// none for an empty field, any other character, or a value the type cannot hold.
template <typename Number> std::optional<Number> StrictNumber(std::string_view field) {
  Number value{};
  const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || stop != field.data() + field.size()) {
    return std::nullopt;
  }
  return value;
}

} // namespace ascii
