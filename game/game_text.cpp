// Small text helpers of the game's screens and files.
#include "game/game_text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace game {

std::string SignedText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

double NumericValue(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t') {
      compact += c;
    }
  }
  std::size_t i = 0;
  std::string number;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
    number += compact[i++];
  }
  bool digits = false;
  while (i < compact.size() && compact[i] >= '0' && compact[i] <= '9') {
    number += compact[i++];
    digits = true;
  }
  if (i < compact.size() && compact[i] == '.') {
    number += compact[i++];
    while (i < compact.size() && compact[i] >= '0' && compact[i] <= '9') {
      number += compact[i++];
      digits = true;
    }
  }
  if (!digits) {
    return 0.0;
  }
  // An exponent counts only when digits follow it ("1E3"; "1E" is just 1).
  if (i < compact.size() &&
      (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) {
      exponent += compact[j++];
    }
    bool exponent_digits = false;
    while (j < compact.size() && compact[j] >= '0' && compact[j] <= '9' && exponent.size() < 6) {
      exponent += compact[j++];
      exponent_digits = true;
    }
    if (exponent_digits) {
      number += exponent;
    }
  }
  const double value = std::strtod(number.c_str(), nullptr);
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

std::string Repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

std::int32_t Clamp32(std::int64_t value) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

} // namespace game
