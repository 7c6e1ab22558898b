// The session log: the visit's line in logfmt, and its append under the log's lock with the move
// to RACELOT.LOG.1 that keeps the log below 1 MiB.
#include "door/session/session_log.h"
#include "door/session/session_log_internal.h"

#include "door/session/drop_files.h"
#include "door/terminal/guards.h"
#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"

#include <cstdio>

namespace door {

namespace {

std::string_view EndName(VisitEnd::Kind kind) {
  switch (kind) {
  case VisitEnd::Kind::kQuit:
    return "quit";
  case VisitEnd::Kind::kCarrier:
    return "carrier";
  case VisitEnd::Kind::kTime:
    return "time";
  case VisitEnd::Kind::kIdle:
    return "idle";
  case VisitEnd::Kind::kSysop:
    return "sysop";
  case VisitEnd::Kind::kError:
    break;
  }
  return "error";
}

// The link the caller was on, once start-up knows it; empty before.
std::string_view LinkName(const SessionInfo& s) {
  if (s.connection.LocalMode || s.connection.LocalByCommandLine) {
    return "local";
  }
  if (s.connection.UseFossil) {
    return "stdio";
  }
  if (s.connection.DropFileKind == kNoDropFile) {
    return {};
  }
  switch (LinkSettingsFor(s).backend) {
  case platform::LinkBackend::kFossil:
    return "stdio";
  case platform::LinkBackend::kSocket:
    return "socket";
  case platform::LinkBackend::kUart:
    break;
  }
  return "serial";
}

// A logfmt value: bare when it needs no quotes, else in double quotes with \ and " escaped. A
// line end or other control character inside becomes a blank, so that a visit stays one line.
std::string Value(std::string_view text) {
  std::string clean;
  bool quote = text.empty();
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      clean += ' ';
      quote = true;
    } else {
      quote = quote || c == ' ' || c == '"' || c == '=' || c == '\\';
      clean += c;
    }
  }
  if (!quote) {
    return clean;
  }
  std::string quoted = "\"";
  for (const char c : clean) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

void Add(std::string& line, std::string_view key, std::string_view value) {
  line += ' ';
  line += key;
  line += '=';
  line += Value(value);
}

std::string Timestamp(const platform::LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

// Appends the entry under the log's lock, moving a full log to RACELOT.LOG.1 first.
void WriteSessionLog(Door& door, const std::string& entry) {
  auto lock = door.files.Lock(kSessionLog);
  const std::int64_t size = door.files.Size(kSessionLog);
  if (size > 0 && size + static_cast<std::int64_t>(entry.size()) > kSessionLogLimit) {
    // The full log is kept once; the new one starts with this visit.
    door.files.CopyFile(kSessionLog, kOldSessionLog);
    door.files.WriteBytes(kSessionLog, entry);
    return;
  }
  door.files.Append(kSessionLog, entry);
}

} // namespace

VisitEnd VisitEndFor(EndReason reason) {
  using Kind = VisitEnd::Kind;
  switch (reason) {
  case EndReason::kQuit:
    return {Kind::kQuit, 0, 0, {}};
  case EndReason::kCarrier:
    return {Kind::kCarrier, 0, 0, {}};
  case EndReason::kTime:
    return {Kind::kTime, 0, 0, {}};
  case EndReason::kIdle:
    return {Kind::kIdle, 0, 0, {}};
  case EndReason::kSysop:
    return {Kind::kSysop, 0, 0, {}};
  case EndReason::kNoDos:
    return {Kind::kError, 0, 0, "the system reports a version below 3"};
  case EndReason::kNoFossil:
    return {Kind::kError, 0, 0,
            "the caller's connection on standard input and output (/FD) did not open"};
  case EndReason::kNoAnsi:
    return {Kind::kError, 0, 0, "the caller's terminal did not answer the ANSI check"};
  }
  return {Kind::kError, 0, 0, "an end without a reason"};
}

VisitEnd VisitEndForError(int code, int line, std::string_view what) {
  std::string cause = platform::InPlainWords(what);
  if (cause.empty()) {
    cause = "run-time error " + std::to_string(code);
  }
  return {VisitEnd::Kind::kError, code, line, cause};
}

std::string SessionLogLine(const SessionInfo& s, const VisitEnd& end,
                           const platform::LocalTime& when, int minutes) {
  std::string line = Timestamp(when);
  // Before the drop file has named the node, the command line's /N<number> does.
  if (const int node =
          s.connection.NodeNumber > 0 ? s.connection.NodeNumber : s.connection.CommandLineNode;
      node > 0) {
    Add(line, "node", std::to_string(node));
  }
  if (!s.drop.UserName.empty()) {
    Add(line, "caller", cp437::ToUtf8(s.drop.UserName));
  }
  if (!s.connection.DropFilePath.empty()) {
    const DropFormat* format = s.connection.DropFileKind != kNoDropFile
                                   ? DropFormatOfKind(s.connection.DropFileKind)
                                   : DropFormatOf(s.connection.DropFilePath);
    const std::string_view name = format != nullptr ? format->name : "unknown";
    Add(line, "drop", std::string(name) + " " + s.connection.DropFilePath);
    if (!s.connection.DropFileOpened.empty()) {
      Add(line, "opened", s.connection.DropFileOpened);
    }
  }
  if (const std::string_view link = LinkName(s); !link.empty()) {
    Add(line, "link", link);
  }
  Add(line, "end", EndName(end.kind));
  if (end.kind == VisitEnd::Kind::kError) {
    if (end.code != 0) {
      Add(line, "code", std::to_string(end.code));
      Add(line, "line", std::to_string(end.line));
    }
    Add(line, "cause", end.cause);
  }
  Add(line, "minutes", std::to_string(minutes < 0 ? 0 : minutes));
  if (s.visit.CashBefore >= 0) {
    Add(line, "races", std::to_string(s.visit.RacesRun));
    const std::int64_t after = s.visit.CashAfter >= 0 ? s.visit.CashAfter : s.visit.CashBefore;
    Add(line, "cash", std::to_string(s.visit.CashBefore) + "->" + std::to_string(after));
  }
  for (const std::string& note : s.visit.LogNotes) {
    Add(line, "note", note);
  }
  return line;
}

void AppendSessionLog(Door& door, const VisitEnd& end, int minutes) {
  try {
    const std::string line = SessionLogLine(door.session, end, door.clock.Now(), minutes);
    try {
      WriteSessionLog(door, line + "\n");
    } catch (const std::exception& failure) {
      // The sysop still learns of the visit, and why the log did not take it.
      std::string message = line;
      Add(message, "log_failure", platform::InPlainWords(failure.what()));
      door.system_log.Write(end.kind == VisitEnd::Kind::kError
                                ? platform::SystemLog::Severity::kError
                                : platform::SystemLog::Severity::kNotice,
                            message);
    }
  } catch (...) {
    // Out of memory while ending: the caller's visit is over anyway.
  }
}

} // namespace door
