// The door's standard pause, " Press (ENTER) to Continue ".
#pragma once

#include "door/terminal/door.h"

namespace door {

// The door's standard pause: " Press (ENTER) to Continue " on row 23, until Enter.
void PressEnter(Door& door);

} // namespace door
