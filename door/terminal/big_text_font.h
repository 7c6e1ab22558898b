// The 8 x 8 glyphs of the large lettering: one byte per row, top row first, the leftmost cell in
// the highest bit. Characters 32 to 127 have glyphs; every other character is blank.
#pragma once

#include <array>
#include <cstdint>

namespace door {

const std::array<std::uint8_t, 8>& BigTextGlyph(unsigned char ch);

} // namespace door
