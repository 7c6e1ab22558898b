// The caller's time warnings: when the minutes left fall to 5 and to 2, a one-line notice on the
// caller's row 24, below the game's rows 1 to 23. It goes out from the key wait (the guards' pass
// of the idle loop), never in the middle of a race, with the cursor and its colours saved and
// restored around it, so that the game's screen and the cursor stay as they were. There is no
// 1-minute notice: the time guard ends the visit once fewer than 2 minutes are left.
// RACELOT_TIME_WARNINGS=off (or 0, no) turns the notices off.
#pragma once

#include "door/terminal/door.h"

namespace door {

// Sends the notice that the caller's minutes left call for, if any is due and not yet given.
// Minutes given back (the sysop's Up key) make the notices due again.
void WarnOfTimeLeft(Door& door);

} // namespace door
