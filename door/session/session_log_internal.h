// The session log's line as AppendSessionLog writes it, for the log and its tests.
#pragma once

#include "door/session/session_log.h"

#include <string>

namespace door {

// The log line of the visit, without its line end. `minutes` is the time spent in the door.
std::string SessionLogLine(const SessionInfo& session, const VisitEnd& end,
                           const platform::LocalTime& when, int minutes);

} // namespace door
