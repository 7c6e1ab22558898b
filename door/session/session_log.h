// The session log RACELOT.LOG in the door's folder: one line for every visit when it ends, for the
// sysop, in logfmt (key=value, a value with blanks or quotes in double quotes):
//
//   2026-12-21T22:14:05 node=1 caller="JOHN SMITH" drop="DOOR.SYS /srv/bbs/node1/DOOR.SYS"
//     link=stdio end=quit minutes=12 races=3 cash=1000->1250
//   2026-12-21T22:15:40 node=2 drop="DOOR.SYS /srv/bbs/node2/DOOR.SYS" end=error code=53 line=0
//     cause="cannot open /srv/bbs/node2/DOOR.SYS: No such file or directory" minutes=0
//
// (each entry on one line). A key whose value start-up never learnt is left out, so that a
// start-up failure is logged as far as start-up got. Several nodes append under the log's lock;
// a log that would grow past 1 MiB is first moved to RACELOT.LOG.1. Writing the log never stops
// the door: when the log cannot be written, the line goes to the system log instead, with a last
// key log_failure that says why.
#pragma once

#include "door/core/session_end.h"
#include "door/terminal/door.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

inline constexpr std::string_view kSessionLog = "RACELOT.LOG";
inline constexpr std::string_view kOldSessionLog = "RACELOT.LOG.1";
inline constexpr std::int64_t kSessionLogLimit = std::int64_t{1024} * 1024;

// How a visit ended, as the log tells it.
struct VisitEnd {
  enum class Kind { kQuit, kCarrier, kTime, kIdle, kSysop, kError };
  Kind kind = Kind::kQuit;
  int code = 0;      // kError: the run-time error's code and line, as KELVOR.ERR has them (code 0:
  int line = 0;      // an end that is no run-time error, such as a caller without ANSI)
  std::string cause; // kError: what went wrong, in plain words
};

// The end a session's reason gives. The start-up reasons are errors with their cause: a system
// too old, a link that did not open, a terminal without ANSI.
VisitEnd VisitEndFor(EndReason reason);
// The end of a run-time error; `what` is the error's own text ("open /x/DOOR.SYS: No such file
// or directory"), which a failed system call's text turns into "cannot open ...".
VisitEnd VisitEndForError(int code, int line, std::string_view what);

// Appends the visit's line to RACELOT.LOG in the current folder. Never throws.
void AppendSessionLog(Door& door, const VisitEnd& end, int minutes);

} // namespace door
