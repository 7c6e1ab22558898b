// Small text helpers of the game's screens and files: the signed decimal form of numbers, the
// numeric value of an answer, rounding, fixed-width fields and the upper case of names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// The signed decimal form: one leading blank for zero and positive values (" 12", "-12").
std::string SignedText(std::int64_t value);

// The numeric value of an answer: blanks are skipped, then the leading number (sign, digits, a
// decimal point, an exponent) is taken; 0 when there is none.
double NumericValue(std::string_view text);

// Rounded to a whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4); values
// beyond the 32-bit range are held at its ends.
std::int64_t RoundHalfEven(double value);

// Cut or blank-padded on the right to exactly `width` characters.
std::string FitText(std::string_view text, std::size_t width);

// A wide amount held within the range of a signed 32-bit field.
std::int32_t Clamp32(std::int64_t value);

} // namespace game
