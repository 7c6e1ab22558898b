// The sysop's chat (F10) and shell (F5), started from a waiting GetInput.
#pragma once

#include "door/terminal/door.h"

namespace door {

void SysopChat(Door& door);
void SysopShell(Door& door);

} // namespace door
