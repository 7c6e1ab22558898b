// The screen tools' steps, for the tools and their tests: the framed box with its fields one by
// one, and an attribute unpacked into its colours.
#pragma once

#include "door/terminal/screen_primitives.h"

#include <string_view>

namespace door {

// BOXIT with the box's fields one by one, in the order of Box.
void BOXIT(Door& door, int top, int left, int bottom, int right, int style, int frame_fg,
           int frame_bg, int fill_fg, int fill_bg, int fill_char, int shadow_bg,
           std::string_view title, int title_fg, int title_bg);

// foreground = (attribute & 15) + 16 when bit 7 is set; background = (attribute / 16) & 7.
void UnpackAttribute(int attribute, int& foreground, int& background);

} // namespace door
