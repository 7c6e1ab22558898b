// The door's configuration file: the drop file's path with its tokens, the BBS's and the
// sysop's names.
#pragma once

#include "door/terminal/door.h"

#include <string_view>

namespace door {

// The token of configuration line 1 that the command line's "/N<number>" fills.
inline constexpr std::string_view kNodeToken = "%NODE%";

// Opens the configuration file that session.connection.CommandTail names and reads the door's
// four lines into the session; the file stays open after them in door.config_file. With no file
// named: the "ERROR!" banner and the program's end.
void ReadConfiguration(Door& door);

} // namespace door
