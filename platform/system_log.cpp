// The real system log: the message format of syslog(3) ("<PRI>Mmm dd hh:mm:ss racelot[PID]: ..."),
// sent to the log socket by hand so that the socket can be another one for the tests.
#include "platform/system_log.h"

#include "platform/environment.h"
#include "platform/settings.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kDefaultSocket = "/dev/log";

std::string Header(SystemLog::Severity severity) {
  const int priority = LOG_USER | (severity == SystemLog::Severity::kError ? LOG_ERR : LOG_NOTICE);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%b %e %T", &local);
  return "<" + std::to_string(priority) + ">" + stamp + " racelot[" + std::to_string(::getpid()) +
         "]: ";
}

// Sends the record on a new socket of the type; false when the socket takes no such type.
bool SendTo(const sockaddr_un& address, int type, const std::string& record) {
  const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return true; // no socket at all: nothing else would do better
  }
  bool sent = true;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    sent = errno != EPROTOTYPE;
  } else if (type == SOCK_STREAM) {
    // A stream log socket (some syslog daemons) takes records ended by a NUL byte.
    (void)::send(fd, record.c_str(), record.size() + 1, MSG_NOSIGNAL);
  } else {
    (void)::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
  }
  ::close(fd);
  return sent;
}

class SocketSystemLog final : public SystemLog {
public:
  explicit SocketSystemLog(std::string path) : path_(std::move(path)) {}

  void Write(Severity severity, std::string_view message) override {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) {
      return;
    }
    path_.copy(address.sun_path, path_.size());
    const std::string record = Header(severity) + std::string(message);
    if (!SendTo(address, SOCK_DGRAM, record)) {
      SendTo(address, SOCK_STREAM, record);
    }
  }

private:
  std::string path_;
};

} // namespace

std::unique_ptr<SystemLog> MakeSystemLog(const Environment& environment) {
  std::string path = SettingText(environment, "RACELOT_SYSLOG_SOCKET");
  return std::make_unique<SocketSystemLog>(path.empty() ? kDefaultSocket : path);
}

} // namespace platform
