// The system log seam: where the door's own logs go when the door's folder cannot take them, so
// that a door folder the door may not write still leaves the sysop a word (syslog, which
// journald and rsyslog keep).
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class Environment;

class SystemLog {
public:
  enum class Severity { kError, kNotice };
  virtual ~SystemLog() = default;
  // One message, tagged "racelot" with the process id. Never fails: a system log that takes
  // nothing leaves the message unrecorded.
  virtual void Write(Severity severity, std::string_view message) = 0;
};

// The machine's system log: each message one datagram to the socket /dev/log, as syslog(3) sends
// it (facility user). RACELOT_SYSLOG_SOCKET names another socket in its place; it is there for
// the tests, which read what the door logs from a socket of their own.
std::unique_ptr<SystemLog> MakeSystemLog(const Environment& environment);

} // namespace platform
