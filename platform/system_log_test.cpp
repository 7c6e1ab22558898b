// The real system log against a log socket of the test's own: the record syslog(3) would send,
// on a datagram socket and on a stream one.
#include "platform/system_log.h"

#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// A socket bound at `path`, closed at the end.
struct LogSocket {
  int fd = -1;
  LogSocket(const std::string& path, int type) {
    fd = ::socket(AF_UNIX, type, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (type == SOCK_STREAM) {
      EXPECT_EQ(::listen(fd, 1), 0);
    }
  }
  ~LogSocket() { ::close(fd); }
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;

  // What came, or nothing after a generous bound: a socket that never bound must not hang.
  std::string Receive(int type) const {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) {
      return {};
    }
    const int from = type == SOCK_STREAM ? ::accept(fd, nullptr, nullptr) : fd;
    std::string record(4096, '\0');
    const ssize_t got = ::recv(from, record.data(), record.size(), 0);
    if (type == SOCK_STREAM) {
      ::close(from);
    }
    record.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return record;
  }
};

TEST(SystemLog, SendsTheSyslogRecordToTheLogSocket) {
  struct Case {
    const char* what;
    int type;
    SystemLog::Severity severity;
    std::string priority;
    std::string end; // what follows the message: a stream record ends with a NUL byte
  } cases[] = {
      {"datagram", SOCK_DGRAM, SystemLog::Severity::kError, "<11>", ""},
      {"stream", SOCK_STREAM, SystemLog::Severity::kNotice, "<13>", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SocketTempDir dir;
    const std::string path = (dir.path() / "log").string();
    LogSocket socket(path, c.type);
    MapEnvironment environment;
    environment.values["RACELOT_SYSLOG_SOCKET"] = path;
    MakeSystemLog(environment)->Write(c.severity, "end=quit caller=\"ANN LEE\"");

    const std::string record = socket.Receive(c.type);
    EXPECT_TRUE(record.starts_with(c.priority)) << record;
    // "<11>Dec 21 09:35:07 racelot[1234]: ...": the time as syslog(3) writes it, then the tag.
    const std::string tag = " racelot[" + std::to_string(::getpid()) + "]: ";
    const auto at = record.find(tag);
    ASSERT_NE(at, std::string::npos) << record;
    EXPECT_EQ(at, c.priority.size() + 15) << record;
    EXPECT_EQ(record.substr(at + tag.size()), "end=quit caller=\"ANN LEE\"" + c.end);
  }
}

TEST(SystemLog, ALogSocketThatIsNotThereLosesTheMessageQuietly) {
  testing::TempDir dir;
  MapEnvironment environment;
  environment.values["RACELOT_SYSLOG_SOCKET"] = (dir.path() / "none").string();
  EXPECT_NO_THROW(MakeSystemLog(environment)->Write(SystemLog::Severity::kError, "lost"));
}

} // namespace
} // namespace platform
