// The caller's terminal: ANSI or not, and its character set.
#pragma once

#include "door/terminal/door.h"

namespace door {

// Sets AnsiDetected when the caller's terminal answers the cursor-position request (at once when
// the answer comes; two waits of 2 seconds when none does), and chooses the terminal's character
// set (RACELOT_CHARSET: auto, cp437, utf8) for the link.
void DetectAnsi(Door& door);

} // namespace door
