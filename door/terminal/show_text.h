// Coded colour text: every text the caller and the sysop see goes through Show, which turns
// the inline colour codes into ANSI colour sequences, positions the text, mirrors it on the local
// screen and sends it to the caller. Rows 1..23 and columns 1..80 are counted from 1.
#pragma once

#include "door/terminal/door.h"

#include <string>
#include <string_view>

namespace door {

// Shows `text`: colours (foreground 0..15, any other value acts as 15; background 0..7, else 0),
// blink and beep, row and column (0 keeps the tracked cursor), a new line after it, centred on
// the 80-column line, the letter case, and whether inline colour codes are interpreted. The case
// conversion is written back into a `text` that is not constant.
// The arguments are named, so that a call reads without the header and a swapped row and column
// cannot pass unnoticed: Show(door, text, {.fg = 15, .bg = 1, .row = 8, .col = 21,
// .newline = true, .codes = true}). Colours and position have no defaults, so that every call
// states them (GCC's -Wmissing-field-initializers, an error here, names a missing one); the flags
// are off unless named.
enum class Case { kKeep = 0, kUpper = 1, kLower = -1 };
struct Style {
  int fg;
  int bg;
  bool blink = false;
  bool beep = false;
  int row;
  int col;
  bool newline = false;
  bool centre = false;
  Case letter_case = Case::kKeep;
  bool codes = false;
};
void Show(Door& door, std::string& text, const Style& style);
void Show(Door& door, std::string_view text, const Style& style);

// Clears the caller's screen and the local output area to the background and homes the cursor.
// Backgrounds 8..31 are folded to 0..7 (above 31: 0); the folded value is written back.
void ClearScreen(Door& door, int& background);
// The same for a constant background (a const reference, so that a variable picks the overload
// above).
void ClearScreen(Door& door, const int& background = 0);

// Moves the output `count` lines down (nothing for a count below 1).
void NewLines(Door& door, int count);

// The two fragments together: the 10-character colour prefix of a colour pair.
std::string ColourPrefix(const SessionInfo& session, int foreground, int background);

// Sends to the caller through the link. A lost carrier stops the text after the current byte;
// while the carrier-loss event is armed that ends the session (CarrierLostExit). While the line
// takes nothing, the guards of GuardBlockedSend decide how long the send may wait.
void LinkSend(Door& door, std::string_view bytes);

} // namespace door
