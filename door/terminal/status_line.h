// The sysop's status line (local rows 24 and 25), its help page and the minute counters.
#pragma once

#include "door/terminal/door.h"

namespace door {

// Recomputes MinutesInDoor, MinutesUsed and MinutesLeft for the time of day `now`.
void CountMinutes(Door& door, const platform::LocalTime& now);
// Recomputes the minutes as CountMinutes does; redraws rows 24 and 25 when the local display is
// on.
void StatusLine(Door& door);
// Carries out the sysop key in session.LastKeyCode (arrows, Home, F3-F10, Alt-X, Alt-N).
void SysopKey(Door& door);

} // namespace door
