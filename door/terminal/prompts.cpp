// The door's standard pause: a "Press (ENTER) to Continue" line at the foot of the caller's
// screen area (row 23; rows count from 1), and a blind read until the caller presses Enter.
#include "door/terminal/prompts.h"

#include "door/terminal/input.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"

#include <string>

namespace door {

void PressEnter(Door& door) {
  SessionInfo& s = door.session;
  if (s.terminal.CursorRow == 23) {
    NewLines(door, 1);
  }
  const int saved_row = s.terminal.CursorRow;
  const int saved_col = s.terminal.CursorCol;
  if (s.terminal.AnsiDetected) {
    CLREOL(door, 23, 1, 0);
    Show(door, " Press (%}ENTER}) to Continue ",
         {.fg = 12, .bg = 0, .row = 23, .col = 1, .centre = true, .codes = true});
  } else {
    // A plain terminal cannot be positioned: the line goes below the output, which stays.
    if (s.terminal.CursorRow < 23) {
      NewLines(door, 1);
    }
    Show(door, std::string(27, ' ') + " Press (ENTER) to Continue ",
         {.fg = 15, .bg = 0, .row = 0, .col = 0});
  }
  // The Enter that ends the pause must not move the output on.
  s.terminal.NoFinalNewLine = true;
  GetInput(door, {.max_length = 80,
                  .input_fg = 11,
                  .input_bg = 0,
                  .prompt_fg = 11,
                  .prompt_bg = 0,
                  .row = 0,
                  .col = 0,
                  .echo = false});
  if (s.terminal.AnsiDetected) {
    CLREOL(door, 23, 1, 0);
    s.terminal.CursorRow = saved_row;
    s.terminal.CursorCol = saved_col;
  }
}

} // namespace door
