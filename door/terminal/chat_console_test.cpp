// F5 with a sysop attached through the node's console socket: the shell is the client's to run.
#include "door/terminal/chat.h"

#include "door/terminal/input.h"
#include "door/terminal/status_line.h"
#include "platform/console/sysop_console_internal.h"
#include "platform/screen/sysop_console_protocol.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace door {
namespace {

namespace wire = platform::sysop_wire;
using platform::ExtendedKey;
namespace scan = platform::scan;

// The sysop's end of the socket, speaking just enough of the protocol.
class ConsoleClient {
public:
  explicit ConsoleClient(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the array, so the path stays
    // terminated; a longer path would be cut off.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~ConsoleClient() { close(fd_); }
  bool Connected() const { return connected_; }
  // Ends a wait in AwaitKind from another thread.
  void Shutdown() { shutdown(fd_, SHUT_RDWR); }
  void Send(wire::Kind kind, const std::string& payload) {
    const std::string frame = wire::Frame(kind, payload);
    // MSG_NOSIGNAL makes a send to a closed socket fail this check instead of ending the test
    // program with SIGPIPE.
    ASSERT_EQ(send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  // Reads until a message of the kind arrives; false when the door closes first.
  bool AwaitKind(wire::Kind kind) {
    for (;;) {
      // One recv can bring several messages, so those already buffered are taken before the next
      // blocking read. Messages of other kinds are dropped.
      while (auto message = reader_.Next()) {
        if (message->kind == kind) {
          return true;
        }
      }
      char buffer[8192];
      const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
      // 0 means the stream has ended, by the door's close or by Shutdown; a negative value is an
      // error. Both end the wait.
      if (got <= 0) {
        return false;
      }
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }

private:
  int fd_;
  bool connected_ = false;
  wire::Reader reader_;
};

// A remote caller waiting at a prompt, with the node's console offered on a socket.
struct ConsoleDoor {
  platform::testing::SocketTempDir dir;
  platform::testing::FakeClock clock{{1994, 1, 28, 14, 5, 0}};
  platform::MapEnvironment environment;
  // Not owned: the keyboard itself moves into the console set-up, and this pointer stays for
  // scripting local keys.
  platform::testing::ScriptedKeyboard* local_keys;
  platform::LocalConsole local;
  platform::testing::RecordingLink link{clock};
  platform::testing::FakeProcesses processes;
  platform::testing::RecordingSystemLog system_log;
  std::unique_ptr<platform::FileSystem> files = platform::MakeDosFileSystem(environment);
  // Declared last, so it is destroyed first: the Door is built on references to the members above.
  std::unique_ptr<Door> door;

  ConsoleDoor() {
    // Set before the console is offered, so that the socket lies in the test's own folder.
    environment.values["RACELOT_SYSOP_DIR"] = (dir.path() / "sysop").string();
    auto keys = std::make_unique<platform::testing::ScriptedKeyboard>(clock);
    local_keys = keys.get();
    local = platform::OfferSysopConsole(
        {std::make_unique<platform::HeadlessConsole>(), std::move(keys)}, environment, clock);
    door = std::make_unique<Door>(Door{{},
                                       *local.console,
                                       *local.keyboard,
                                       link,
                                       clock,
                                       *files,
                                       environment,
                                       processes,
                                       system_log,
                                       nullptr});
    SessionInfo& s = door->session;
    s.connection.NodeNumber = 1;
    s.terminal.LocalDisplay = true;
    s.connection.ConnectRate = "38400";
    s.terminal.CrLf = "\r\n";
    s.time.LogonMinutesLeft = 60;
    // 14 * 60 + 5 = 845, the minute of day at which the fake clock starts, so no time has been
    // used yet.
    s.time.StartMinute = s.time.LogonMinute = 14 * 60 + 5;
    s.time.KeyTimeout = 3600;
    link.Open({});
    StatusLine(*door);
    s.terminal.CursorRow = 5;
    s.terminal.CursorCol = 1;
    // An empty string means that the node is listening. From here on a client can connect, even
    // before the door waits for input.
    EXPECT_EQ(platform::ListenForSysop(*local.console, 1), "");
  }
  std::string Path() const { return platform::SysopSocketPath(environment, 1); }
  void Prompt() {
    GetInput(*door, {.max_length = 10,
                     .input_fg = 15,
                     .input_bg = 0,
                     .prompt_fg = 11,
                     .prompt_bg = 0,
                     .row = 0,
                     .col = 0});
  }
  std::size_t SentAt(const std::string& text) const { return link.sent.find(text); }
};

TEST(SysopShellOnConsoleTest, F5FromTheConsoleRunsTheShellOnTheClientAndTheCallerWaits) {
  ConsoleDoor node; // no RACELOT_SYSOP_SHELL: the client's terminal is the sysop's own
  ConsoleClient sysop(node.Path());
  ASSERT_TRUE(sysop.Connected());
  sysop.Send(wire::Kind::kKey, ExtendedKey(scan::kF5));
  bool asked = false;
  // The client needs its own thread: the door waits inside Prompt for the shell to finish, so the
  // answer must come from elsewhere.
  std::thread client([&] {
    asked = sysop.AwaitKind(wire::Kind::kRunShell);
    if (asked) {
      sysop.Send(wire::Kind::kShellDone, wire::EncodeStatus(0));
    }
  });
  node.link.Receive("\r", 1000); // the pause after the shell
  node.link.Receive("\r", 2000); // the caller's own prompt
  node.Prompt();
  // After the join, `asked` can be read without a race.
  client.join();
  EXPECT_TRUE(asked);
  EXPECT_EQ(node.processes.shells_run, 0);
  EXPECT_LT(node.SentAt("Sysop has exited to DOS ..."),
            node.SentAt("I'm back. Thanks for waiting!"));
  // Needed beside the order check: a text that was not sent gives npos, which would count as
  // coming later.
  EXPECT_NE(node.SentAt("I'm back. Thanks for waiting!"), std::string::npos);
}

TEST(SysopShellOnConsoleTest, F5FromTheLocalKeyboardStillNeedsTheSetting) {
  ConsoleDoor node;
  ConsoleClient sysop(node.Path());
  ASSERT_TRUE(sysop.Connected());
  // The console is attached and has even sent a key, so the test shows that the source of the F5
  // itself decides where the shell may run.
  sysop.Send(wire::Kind::kKey, "x"); // the attached sysop typed before
  bool asked = false;
  std::thread client([&] {
    asked = sysop.AwaitKind(wire::Kind::kRunShell);
    if (asked) {
      sysop.Send(wire::Kind::kShellDone, wire::EncodeStatus(0));
    }
  });
  node.local_keys->Type(ExtendedKey(scan::kF5), 500);
  // One Enter is enough here: the refused shell returns without a pause of its own.
  node.link.Receive("\r", 1000);
  node.Prompt();
  // No kRunShell is expected, so the client would wait in recv for good; the shutdown must come
  // before the join.
  sysop.Shutdown();
  client.join();
  EXPECT_FALSE(asked);
  EXPECT_EQ(node.processes.shells_run, 0);
  EXPECT_EQ(node.SentAt("Sysop has exited"), std::string::npos);
  EXPECT_NE(node.door->screen().RowText(25).find("RACELOT_SYSOP_SHELL=1"), std::string::npos);
}

} // namespace
} // namespace door
