// Screen tools built on ShowText and the local screen model: the framed box with its see-through
// shadow, line clearing, saving and repainting the screen, large lettering, attribute packing.
// Rows and columns are counted from 1.
#pragma once

#include "door/terminal/door.h"

#include <string_view>

namespace door {

// A framed box with its border on rows top..bottom and columns left..right, for the caller and
// the local screen. Styles 1 single, 2 double, 3 double verticals, 4 double horizontals, other
// values blanks. The box is filled with fill_char when fill_fg or fill_bg is nonzero (and the
// local colour is then left at the fill colours); a title that fits sits centred in the top line
// between brackets. A shadow_bg below 8 adds a see-through shadow one row down and two columns
// right: what the local screen shows there, repainted one shade darker on shadow_bg (never on
// the status rows 24 and 25, never beyond column 80).
// The arguments are named: BOXIT(door, {.top = 9, .left = 25, .bottom = 18, .right = 53,
// .style = 2, .frame_fg = 15, .frame_bg = 4, .fill_fg = 15, .fill_bg = 4, .shadow_bg = 0,
// .title = "Main Menu", .title_fg = 0, .title_bg = 7}). Position, style and
// colours have no defaults, so that every call states them (as for Style); the fill character is
// a blank and the title empty unless named. A shadow_bg of 8 or more draws no shadow.
struct Box {
  int top;
  int left;
  int bottom;
  int right;
  int style;
  int frame_fg;
  int frame_bg;
  int fill_fg;
  int fill_bg;
  int fill_char = ' ';
  int shadow_bg;
  std::string_view title = {};
  int title_fg;
  int title_bg;
};
void BOXIT(Door& door, const Box& box);

// Line clearing on both screens in bright white on the background: to the end of the line, count
// columns from col, or columns 1 to col. Positions outside rows 1..23 and columns 1..80 (CLRMOL:
// col + count above 80) do nothing. The cursor is left where the cleared area begins.
void CLREOL(Door& door, int row, int col, int background);
void CLRMOL(Door& door, int row, int col, int count, int background);
void CLRSOL(Door& door, int row, int col, int background);

// The local screen's 2000 cells: character in the low byte, attribute in the high byte.
platform::ScreenModel::SavedScreen SCRSAVE(Door& door);
// Clears both screens and repaints rows 1 to 23 of a saved screen through ShowText.
void ScreenRedraw(Door& door, const platform::ScreenModel::SavedScreen& saved);

// Large lettering on the local screen only: each character 8 x 8 cells of the fill character
// (the first of fill_text, or the full block when it is empty) in the attribute.
void BigText(Door& door, std::string_view text, std::string_view fill_text, int row, int col,
             int attribute);

// attribute = background * 16 + (foreground & 15) + 128 when foreground has bit 16 set.
int PackAttribute(int foreground, int background);

} // namespace door
