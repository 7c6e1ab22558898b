// Choosing and reading the drop file: the registry's format for the configured path and its
// reader, and the file check every reader makes first.
#pragma once

#include "door/terminal/door.h"

#include <string_view>

namespace door {

// Runs the reader of the format that session.connection.DropFilePath names. A path that names
// none shows the configuration error and ends the program.
void ReadChosenDropFile(Door& door);

// Returns only when the drop file exists; otherwise "Error reading System File!!" and run-time
// error 53 with the reader's code as its line.
void CheckDropFile(Door& door, std::string_view path, int code);

} // namespace door
