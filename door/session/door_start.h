// Door start-up: the command line, the configuration file, the drop-file selection, the first
// status line and the link; the ANSI detection and the small file services.
#pragma once

#include "door/terminal/door.h"

#include <string_view>

namespace door {

// The program's command tail (everything after the program name, blanks between words).
void DoorStart(Door& door, std::string_view command_tail);
void DetectAnsi(Door& door);
bool FileExists(Door& door, std::string_view name);
struct DosVersionNumber {
  int major = 0;
  int minor = 0;
};
DosVersionNumber DosVersion();
// Returns only when the drop file exists; otherwise "Error reading System File!!" and run-time
// error 53 with the reader's code as its line.
void CheckDropFile(Door& door, std::string_view path, int code);

} // namespace door
