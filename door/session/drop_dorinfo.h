// DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS: the smaller line-per-value drop files.
// They carry less than DOOR.SYS, so their readers also take the logon time from the clock and
// set a few fixed values. GTUSER.BBS is one line of blank-separated fields and is never written
// back.
#pragma once

#include "door/core/session_info.h"
#include "platform/clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace door {

// CheckDropFile codes of the readers (they stand in for the line in the error log).
inline constexpr int kDorinfoErrorLine = 40;
inline constexpr int kSfdoorsErrorLine = 120;
inline constexpr int kGtuserErrorLine = 45;
inline constexpr int kTribbsErrorLine = 73;

// `path` is the drop file's path: the digit after "DORINFO" in its name is the node number.
void ParseDorinfo(SessionInfo& session, const std::vector<std::string>& lines,
                  std::string_view path, const platform::LocalTime& now);
std::vector<std::string> FormatDorinfo(const SessionInfo& session);

void ParseSfdoors(SessionInfo& session, const std::vector<std::string>& lines,
                  const platform::LocalTime& now);
std::vector<std::string> FormatSfdoors(const SessionInfo& session);

// A line with fewer than its ten fields is run-time error 5.
void ParseGtuser(SessionInfo& session, const std::vector<std::string>& lines,
                 const platform::LocalTime& now);

void ParseTribbs(SessionInfo& session, const std::vector<std::string>& lines,
                 const platform::LocalTime& now);
std::vector<std::string> FormatTribbs(const SessionInfo& session);

} // namespace door
