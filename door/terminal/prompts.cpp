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
  if (s.CursorRow == 23) {
    NewLines(door, 1);
  }
  const int saved_row = s.CursorRow;
  const int saved_col = s.CursorCol;
  if (s.AnsiDetected) {
    CLREOL(door, 23, 1, 0);
    ShowText(door, " Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    // A plain terminal cannot be positioned: the line goes below the output, which stays.
    if (s.CursorRow < 23) {
      NewLines(door, 1);
    }
    ShowText(door, std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0,
             0);
  }
  // The Enter that ends the pause must not move the output on.
  s.NoFinalNewLine = true;
  GetInput(door, 80, 0, 11, 0, 0, "", 11, 0, 0, 0, 0);
  if (s.AnsiDetected) {
    CLREOL(door, 23, 1, 0);
    s.CursorRow = saved_row;
    s.CursorCol = saved_col;
  }
}

} // namespace door
