// The status rows' help page, which the sysop's Home key turns on and off, for the status line
// and its tests.
#pragma once

#include "door/terminal/status_line.h"

namespace door {

// Toggles rows 24 and 25 between the help page (the sysop keys and the toggles' marks) and the
// status line.
void HelpPage(Door& door);

} // namespace door
