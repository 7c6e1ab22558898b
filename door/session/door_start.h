// Door start-up: the command line, the configuration file, the drop-file selection, the first
// status line and the link; the ANSI detection and the small file services.
#pragma once

#include "door/terminal/door.h"

#include <initializer_list>
#include <string_view>

namespace door {

struct DosVersionNumber {
  int major = 0;
  int minor = 0;
};
// The version the door reports of its system: always one that the start-up check accepts.
DosVersionNumber DosVersion();

// The program's command tail (everything after the program name, blanks between words).
void DoorStart(Door& door, std::string_view command_tail);
// The same, checking the given system version instead of DosVersion().
void DoorStart(Door& door, std::string_view command_tail, DosVersionNumber version);

// Sets AnsiDetected when the caller's terminal answers the cursor-position request (at once when
// the answer comes; two waits of 2 seconds when none does), and chooses the terminal's character
// set (RACELOT_CHARSET: auto, cp437, utf8) for the link.
void DetectAnsi(Door& door);
bool FileExists(Door& door, std::string_view name);
// Returns only when the drop file exists; otherwise "Error reading System File!!" and run-time
// error 53 with the reader's code as its line.
void CheckDropFile(Door& door, std::string_view path, int code);

// With "/FD" the caller's connection is there before the drop file is read: start-up's failure
// messages go to the caller too, as plain lines (the caller's terminal is not known yet). Opens
// the link for them if need be; does nothing without "/FD" or when the link cannot be used.
void TellCallerAtStart(Door& door, std::initializer_list<std::string_view> lines);

// The drop-file kind that the end of the (upper-cased) drop-file path names; kNoDropFile when
// none does. USERINFO.DAT gives kUserinfoDat (its reader reads DOOR.SYS first).
int DropFileKindOf(std::string_view drop_file_path);

} // namespace door
