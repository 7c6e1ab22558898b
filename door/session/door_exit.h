// The door's ends: the orderly exit with the drop-file write-back, and the error exit with the
// error log.
#pragma once

#include "door/terminal/door.h"

#include <functional>
#include <string>
#include <string_view>

namespace door {

// The orderly end: closing messages for "Y" (any case), the drop file written back, the link
// closed. Returns to the top level, which ends the program with exit code 0.
void DoorExit(Door& door, std::string_view mode);
// The end after a run-time error: the error screen, one plain line of the error to a remote
// caller, and one line appended to the error log (or, when the door's folder takes none, to the
// system log). The detail (what failed, such as the file's path) is shown under the error text
// and in the caller's line; it never goes into the error log (the session log has it).
void DoorError(Door& door, int error_code, int line, std::string_view detail = {});

// Runs the session body and ends it in the one place where every end is caught: SessionEnd goes
// to DoorExit, a run-time error to DoorError, ProgramEnd straight out; then the visit's line goes
// to the session log. Returns the exit code (0).
int RunDoorSession(Door& door, const std::function<void()>& body);

// One line of the error log, without its line end: "Kelvor: ERROR #  53  in Line 0  ON ...".
std::string ErrorLogLine(int error_code, int line, const platform::LocalTime& when);

// A pause of the given seconds on the local screen that a key of the sysop ends early.
void PauseUnlessKey(Door& door, int seconds);

} // namespace door
