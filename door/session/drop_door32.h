// DOOR32.SYS: the drop file of today's BBS programs, which hand a native door the caller's
// serial port or TCP socket. Eleven lines: comm type (0 local, 1 serial, 2 telnet), comm or
// socket handle, baud rate, BBS software, user record number, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 max graphics), node number. It is
// read only: BBS programs do not read it back.
#pragma once

#include "door/core/session_info.h"
#include "platform/clock.h"

#include <string>
#include <vector>

namespace door {

// The reader's code for CheckDropFile and its run-time errors.
inline constexpr int kDoor32ErrorLine = 32;
// More minutes left than a 16-bit count holds is a broken file, not a generous sysop.
inline constexpr int kDoor32MaxMinutes = 32767;

// Reads session.UseFossil (set from the command line before the drop file is read): with "/FD"
// the caller is on standard input and output whatever lines 1 and 2 say, and only the rest of
// the file is read. Lines 1 to 9 are required; a missing line 10 reads as ASCII and a missing
// line 11 as node 1. Bad values are run-time errors with a message that names the line.
void ParseDoor32(SessionInfo& session, const std::vector<std::string>& lines,
                 const platform::LocalTime& now);

} // namespace door
