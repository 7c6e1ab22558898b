// DOOR.SYS, USERINFO.DAT and CALLINFO.BBS: the line-per-value drop files that most BBS programs
// write. Each reader fills the session from the file's lines (as read, line ends stripped); each
// writer gives the lines to write back, line by line in the positions the reader took them from.
#pragma once

#include "door/core/session_info.h"
#include "platform/clock.h"

#include <string>
#include <vector>

namespace door {

// CheckDropFile codes of the readers (they stand in for the line in the error log).
inline constexpr int kDoorSysErrorLine = 30;
inline constexpr int kCallinfoErrorLine = 20;
inline constexpr int kUserinfoErrorLine = 75;

void ParseDoorSys(SessionInfo& session, const std::vector<std::string>& lines,
                  const platform::LocalTime& now);
std::vector<std::string> FormatDoorSys(const SessionInfo& session);

// Read after the DOOR.SYS of the same directory: the lines it has override the DOOR.SYS values.
void ParseUserinfo(SessionInfo& session, const std::vector<std::string>& lines);
std::vector<std::string> FormatUserinfo(const SessionInfo& session);

void ParseCallinfo(SessionInfo& session, const std::vector<std::string>& lines);
std::vector<std::string> FormatCallinfo(const SessionInfo& session);

} // namespace door
