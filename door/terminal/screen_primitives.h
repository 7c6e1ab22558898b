// Screen tools built on ShowText and the local screen model: the framed box with its see-through
// shadow, line clearing, saving and repainting the screen, large lettering, attribute packing.
// Rows and columns are counted from 1.
#pragma once

#include "door/terminal/door.h"

#include <string_view>

namespace door {

void BOXIT(Door &door, int top, int left, int bottom, int right, int style, int frame_fg,
           int frame_bg, int fill_fg, int fill_bg, int fill_char, int shadow_bg,
           std::string_view title, int title_fg, int title_bg);

void CLREOL(Door &door, int row, int col, int background);
void CLRMOL(Door &door, int row, int col, int count, int background);
void CLRSOL(Door &door, int row, int col, int background);

// The local screen's 2000 cells: character in the low byte, attribute in the high byte.
platform::ScreenModel::SavedScreen SCRSAVE(Door &door);
// Clears both screens and repaints rows 1 to 23 of a saved screen through ShowText.
void ScreenRedraw(Door &door, const platform::ScreenModel::SavedScreen &saved);

// Large lettering on the local screen only: each character 8 x 8 cells of the fill character
// (the first of fill_text, or the full block when it is empty) in the attribute.
void BigText(Door &door, std::string_view text, std::string_view fill_text, int row, int col,
             int attribute);

// attribute = background * 16 + (foreground & 15) + 128 when foreground has bit 16 set.
int PackAttribute(int foreground, int background);
// foreground = (attribute & 15) + 16 when bit 7 is set; background = (attribute / 16) & 7.
void UnpackAttribute(int attribute, int &foreground, int &background);

} // namespace door
