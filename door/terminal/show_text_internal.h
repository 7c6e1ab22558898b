// Coded colour text's steps, for Show and its tests, fuzz driver and benchmark: the text shown
// with its arguments one by one, and the colour sequence's two fragments.
#pragma once

#include "door/terminal/show_text.h"

#include <string>
#include <string_view>

namespace door {

// Show with its arguments one by one: the flags are on when nonzero, except centre (exactly 1)
// and the case mode (1 upper, -1 lower, else kept).
void ShowText(Door& door, std::string& text, int foreground, int background, int blink, int beep,
              int row, int col, int newline, int centre, int case_mode, int codes);
// The same for a constant text.
void ShowText(Door& door, std::string_view text, int foreground, int background, int blink,
              int beep, int row, int col, int newline, int centre, int case_mode, int codes);

// The two fragments of one SGR sequence for a colour pair: ESC "[1;37;" and "40m".
// With ColorOn clear the fragments are always those of bright white on black.
void AnsiColour(const SessionInfo& session, int foreground, int background,
                std::string& foreground_part, std::string& background_part);

} // namespace door
