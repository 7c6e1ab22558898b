// Door start-up: the command line, the configuration file, the drop file, the first status line
// and the link.
#pragma once

#include "door/terminal/door.h"

#include <string>
#include <string_view>
#include <vector>

namespace door {

// The program's command tail (everything after the program name, blanks between words).
void DoorStart(Door& door, std::string_view command_tail);

// With "/FD" the caller's connection is there before the drop file is read: start-up's failure
// messages go to the caller too, as plain lines (the caller's terminal is not known yet). Opens
// the link for them if need be; does nothing without "/FD" or when the link cannot be used.
void TellCallerAtStart(Door& door, const std::vector<std::string>& lines);

} // namespace door
