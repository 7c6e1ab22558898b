// Pieces of text the screens, files and bulletins build their fields from.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

// The last two decimal digits of a value of 0 or more: 7 is "07", 2026 is "26".
std::string TwoDigits(int value);

// The text `count` times over (a glyph row: 48 "▄"); empty for a count of 0 or less.
std::string Repeat(std::string_view text, int count);

} // namespace ascii
