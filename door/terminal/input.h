// Key input and the line editor. GetInput is the only way the door reads anything, and the
// door's idle loop: while it waits it runs the session guards, refreshes the status line,
// watches the carrier and carries out the sysop's keys.
#pragma once

#include "door/terminal/door.h"

#include <cstdint>
#include <string_view>

namespace door {

// Seconds since midnight of the clock's time of day.
std::int32_t SecondsOfDay(Door& door);

// Reads one line into session.LastInput ("-1" after the time-out, ESC when the sysop ends a chat).
// The arguments are named: GetInput(door, {.max_length = 4, .timeout = 0, .input_fg = 15,
// .input_bg = 1, .text = "Bet ? ", .prompt_fg = 14, .prompt_bg = 1, .row = 20, .col = 10}).
// The length, colours and position have no defaults, so that every call states them (as for
// Style). Unless named: no time-out (0 waits for ever), no prompt text, a full line waits for
// Enter (auto_enter ends it at once) and the typed keys are echoed. Row and column 0 keep the
// tracked cursor.
struct Prompt {
  int max_length;
  std::int32_t timeout = 0;
  int input_fg;
  int input_bg;
  bool auto_enter = false;
  std::string_view text = {};
  int prompt_fg;
  int prompt_bg;
  int row;
  int col;
  bool echo = true;
};
void GetInput(Door& door, const Prompt& prompt);

// LastKeyCode = the key's first two bytes as a little-endian number (Up gives 0x4800).
void DecodeKey(SessionInfo& session, std::string_view key);

} // namespace door
