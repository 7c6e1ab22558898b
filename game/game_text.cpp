// Small text helpers of the game's screens and files.
#include "game/game_text.h"

#include "platform/text/number_scan.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace game {

std::string SignedText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

double NumericValue(std::string_view text) {
  const ascii::ScannedNumber number =
      ascii::ScanNumber(text, {.blanks_inside = true, .exponent = true, .exponent_length = 5});
  const double value = ascii::RealValue(number);
  return std::isfinite(value) ? value : 0.0;
}

std::int64_t RoundHalfEven(double value) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  if (!(value >= kLow)) {
    return static_cast<std::int64_t>(kLow);
  }
  if (value > kHigh) {
    return static_cast<std::int64_t>(kHigh);
  }
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<std::int64_t>(std::nearbyint(value));
}

std::string FitText(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::int32_t Clamp32(std::int64_t value) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

} // namespace game
