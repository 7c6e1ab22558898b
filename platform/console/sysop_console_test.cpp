// The console server against real sockets in a temporary folder, with a test client that speaks
// the wire protocol.
#include "platform/console/sysop_console_internal.h"

#include "platform/environment.h"
#include "platform/screen/sysop_console_protocol.h"
#include "platform/testing/assert_value.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace wire = sysop_wire;
using testing::FakeClock;
using testing::ScriptedKeyboard;
using testing::SocketTempDir;
using testing::TempDir;

// How long a test waits for something the other side has certainly sent already.
constexpr int kPatienceMs = 5000;

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The sysop's end of the socket.
class TestClient {
public:
  explicit TestClient(const std::string& path) : fd_(Connect(path)) {}
  ~TestClient() { Close(); }
  bool Connected() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  void Send(wire::Kind kind, const std::string& payload = {}) {
    const std::string frame = wire::Frame(kind, payload);
    ASSERT_EQ(send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  void SendRaw(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Key(const std::string& key) { Send(wire::Kind::kKey, key); }
  // The door has sent something that is not read yet.
  bool Waiting() const { return Readable(fd_, 0); }
  // The next message, or none when the door closed the connection (or sent nothing in time).
  std::optional<wire::Message> Next(int timeout_ms = kPatienceMs) {
    for (;;) {
      if (auto message = reader_.Next()) {
        return message;
      }
      if (!Readable(fd_, timeout_ms)) {
        return std::nullopt;
      }
      char buffer[8192];
      const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
      if (got <= 0) {
        return std::nullopt;
      }
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }
  // Applies screen messages until none is waiting; true when at least one came.
  bool Update(int timeout_ms = kPatienceMs) {
    bool any = false;
    while (auto message = Next(any ? 0 : timeout_ms)) {
      if (message->kind == wire::Kind::kScreen) {
        EXPECT_TRUE(wire::ApplyScreen(view, message->payload));
        ++screens;
      } else if (message->kind == wire::Kind::kChanges) {
        EXPECT_TRUE(wire::ApplyChanges(view, message->payload));
        change_bytes += message->payload.size();
      } else if (message->kind == wire::Kind::kBeep) {
        ++beeps;
      }
      any = true;
    }
    return any;
  }
  // The door closed its end: a read gives end of file at once.
  bool Hung() {
    char byte = 0;
    return Readable(fd_, kPatienceMs) && recv(fd_, &byte, 1, 0) == 0;
  }

  wire::View view;
  int screens = 0;
  int beeps = 0;
  std::size_t change_bytes = 0;

private:
  int fd_;
  wire::Reader reader_;
};

struct Offer {
  SocketTempDir temp;
  FakeClock clock;
  MapEnvironment environment;
  ScriptedKeyboard* local_keys = nullptr;
  LocalConsole console;

  explicit Offer(std::string dir = {}) {
    environment.values["RACELOT_SYSOP_DIR"] = dir.empty() ? (temp.path() / "sysop").string() : dir;
    auto keys = std::make_unique<ScriptedKeyboard>(clock);
    local_keys = keys.get();
    console = OfferSysopConsole({std::make_unique<HeadlessConsole>(), std::move(keys)}, environment,
                                clock);
  }
  std::string Listen(int node = 3) { return ListenForSysop(*console.console, node); }
  std::string Path(int node = 3) const { return SysopSocketPath(environment, node); }
  ScreenModel& Screen() { return console.console->Screen(); }
  void Refresh() { console.console->Refresh(); }
  std::string ReadKey() { return console.keyboard->ReadKey(); }
  // Refreshes as a racing door does, which reads no key, its clock moving on, until the client
  // hears from the door (the screen, or a refusal); false when it never does. The door need not
  // look for a knock at every refresh, only soon.
  bool RefreshUntilHeard(const TestClient& client) {
    for (int round = 0; round < 1000; ++round) {
      Refresh();
      if (client.Waiting()) {
        return true;
      }
      clock.Advance(10);
    }
    return false;
  }
};

TEST(SysopConsolePlace, FollowsTheSettingsInOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    std::string socket;
  };
  const std::string uid = std::to_string(geteuid());
  const Case cases[] = {
      {"own folder",
       {{"RACELOT_SYSOP_DIR", "/srv/bbs/sysop"}, {"XDG_RUNTIME_DIR", "/run/u"}},
       "/srv/bbs/sysop/node7.sock"},
      {"runtime folder",
       {{"XDG_RUNTIME_DIR", "/run/user/1000"}},
       "/run/user/1000/racelot/node7.sock"},
      {"neither", {}, "/tmp/racelot-" + uid + "/node7.sock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapEnvironment environment;
    environment.values = c.values;
    EXPECT_EQ(SysopSocketPath(environment, 7), c.socket);
    EXPECT_EQ(SysopSocketCandidates(environment, 7).front(), c.socket);
  }
  // A door the BBS started without the login's runtime folder is found in /tmp too.
  MapEnvironment login;
  login.values["XDG_RUNTIME_DIR"] = "/run/user/1000";
  EXPECT_EQ(SysopSocketCandidates(login, 7),
            (std::vector<std::string>{"/run/user/1000/racelot/node7.sock",
                                      "/tmp/racelot-" + uid + "/node7.sock"}));
}

TEST(SysopConsoleServer, OnlyTheDoorsUserMayReachTheSocketAndItGoesAtTheEnd) {
  SocketTempDir temp;
  const std::filesystem::path dir = temp.path() / "sysop";
  std::string path;
  {
    Offer offer(dir.string());
    ASSERT_EQ(offer.Listen(), "");
    path = offer.Path();
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

TEST(SysopConsoleServer, TheSocketGoesAlsoWhenTheProgramExitsWithoutUnwinding) {
  SocketTempDir temp;
  const std::string dir = (temp.path() / "sysop").string();
  const pid_t child = fork();
  if (child == 0) {
    Offer offer(dir);
    const bool listens = offer.Listen().empty();
    // The offer's own folder (unused here) would outlive an exit without unwinding.
    std::filesystem::remove_all(offer.temp.path());
    if (!listens) {
      _exit(2);
    }
    std::exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(dir));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/node3.sock")));
}

// RACELOT_SYSOP_DIR naming a folder others share (the system's temporary folder, the BBS's root):
// no console, and the folder keeps its permissions, so that nobody else is locked out of it.
TEST(SysopConsoleServer, AnExistingFolderOpenToOthersMeansNoConsoleAndKeepsItsPermissions) {
  TempDir temp;
  for (const mode_t mode : {0755, 0770, 0701, 01777}) {
    SCOPED_TRACE(mode);
    const std::filesystem::path dir = temp.path() / ("shared" + std::to_string(mode));
    std::filesystem::create_directory(dir);
    ASSERT_EQ(chmod(dir.c_str(), mode), 0);
    Offer offer(dir.string());
    EXPECT_NE(offer.Listen().find("open to other users"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
  // The session that finds it so tells its log why it has no console.
  const std::filesystem::path shared = temp.path() / "bbs";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
  Offer offer(shared.string());
  std::vector<std::string> told;
  ListenForSysopOnceNodeKnown(
      *offer.console.console, [] { return 2; },
      [&](const std::string& why) { told.push_back(why); });
  offer.Refresh();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(shared.string() + " is open to other users (mode 0755)"),
            std::string::npos);
}

TEST(SysopConsoleServer, MakesItsFolderAndRefusesOneThatIsNotAFolder) {
  Offer fresh;
  EXPECT_EQ(fresh.Listen(), "");
  struct stat st {};
  ASSERT_EQ(lstat(SysopConsoleDir(fresh.environment).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  TempDir temp;
  const std::string file = temp.Write("plain", "x");
  Offer blocked(file);
  EXPECT_NE(blocked.Listen(), "");
  const std::filesystem::path link = temp.path() / "link";
  std::filesystem::create_directory_symlink(temp.path(), link);
  Offer through_link(link.string());
  EXPECT_NE(through_link.Listen(), "");
}

// A console folder deep below a BBS's tree: the session goes on without a console, and its log
// says which path and what the limit is.
TEST(SysopConsoleServer, AFolderTooDeepForASocketMeansNoConsoleAndSaysWhy) {
  TempDir temp;
  const std::string dir = (temp.path() / std::string(100, 'd')).string();
  Offer offer(dir);
  std::vector<std::string> told;
  ListenForSysopOnceNodeKnown(
      *offer.console.console, [] { return 3; },
      [&](const std::string& why) { told.push_back(why); });
  offer.Refresh();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], dir + "/node3.sock is too long for a socket (at most 107 characters); name a "
                           "shorter folder in RACELOT_SYSOP_DIR");
}

TEST(SysopConsoleServer, ReplacesAStaleSocketButNeverALiveOne) {
  Offer first;
  const std::string path = first.Path();
  // A session that crashed: its socket file stays, nobody listens.
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  {
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(dead);
  }
  ASSERT_EQ(first.Listen(), "");

  Offer second(SysopConsoleDir(first.environment));
  EXPECT_NE(second.Listen(), "");
  // The first session still has its socket and its sysop can attach.
  TestClient client(path);
  ASSERT_TRUE(client.Connected());
  first.Refresh();
  EXPECT_TRUE(client.Update());
  EXPECT_EQ(client.screens, 1);
}

// A session stuck elsewhere (in a send to a caller who reads nothing) accepts no client: once
// its queue of waiting clients is full, a connect would wait for it for ever.
TEST(SysopConsoleServer, ANewSessionBesideAStuckOneStartsWithoutAConsole) {
  Offer stuck;
  ASSERT_EQ(stuck.Listen(), "");
  std::vector<int> waiting;
  for (int i = 0; i < 64; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    stuck.Path().copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (result != 0) {
      close(fd);
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
    waiting.push_back(fd);
  }
  ASSERT_LT(waiting.size(), 64u) << "the queue never filled";

  Offer next(SysopConsoleDir(stuck.environment));
  auto listened = std::async(std::launch::async, [&] { return next.Listen(); });
  ASSERT_EQ(listened.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the probe of the stuck session's socket never came back";
  EXPECT_NE(listened.get(), "");
  EXPECT_TRUE(std::filesystem::exists(stuck.Path())) << "the live socket stays";
  for (int fd : waiting) {
    close(fd);
  }
}

TEST(SysopConsoleServer, OpensOnceTheDoorKnowsItsNode) {
  Offer offer;
  int node = 0; // start-up has not read the drop file yet
  ListenForSysopOnceNodeKnown(*offer.console.console, [&] { return node; });
  offer.Refresh();
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_FALSE(std::filesystem::exists(SysopConsoleDir(offer.environment)));
  node = 4;
  offer.Screen().Write("status line");
  offer.Refresh();
  TestClient client(offer.Path(4));
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(offer.RefreshUntilHeard(client));
  ASSERT_TRUE(client.Update());
  EXPECT_EQ(client.view, wire::View::Of(offer.Screen()));
  // Only once: a later node number does not move the socket.
  node = 5;
  offer.Refresh();
  EXPECT_FALSE(std::filesystem::exists(offer.Path(5)));
}

TEST(SysopConsoleServer, SendsTheWholeScreenOnAttachThenOnlyChanges) {
  Offer offer;
  offer.Screen().Write("\x1b[2;5H\x1b[1;33;41mThe race is on");
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  ASSERT_TRUE(client.Update());
  EXPECT_EQ(client.screens, 1);
  EXPECT_EQ(client.view, wire::View::Of(offer.Screen()));

  offer.Screen().SetCursor(24, 1);
  offer.Screen().Write("\x1b[0;30;47m1 (LOCAL) SysOp");
  offer.Refresh();
  ASSERT_TRUE(client.Update());
  EXPECT_EQ(client.view, wire::View::Of(offer.Screen()));
  EXPECT_EQ(client.screens, 1);
  EXPECT_LT(client.change_bytes, 100u);

  // Nothing new: nothing sent.
  offer.Refresh();
  EXPECT_FALSE(client.Update(50));
  // A bell on the screen rings on the client.
  offer.Screen().Write("\a");
  offer.Refresh();
  client.Update();
  EXPECT_EQ(client.beeps, 1);
}

TEST(SysopConsoleServer, ASlowClientNeverStallsTheDoorAndEndsUpWithTheLatestScreen) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  // A race animates while the sysop's client reads nothing: far more than the socket holds.
  for (int frame = 0; frame < 2000; ++frame) {
    offer.Screen().SetColour(frame % 16, frame % 8);
    offer.Screen().ClearScreen();
    offer.Screen().Write("frame " + std::to_string(frame));
    offer.Refresh();
  }
  // The door now idles; once the client reads, the door is woken to send the rest.
  const int wait_fd = offer.console.keyboard->WaitDescriptor();
  for (int round = 0; round < 100 && client.view != wire::View::Of(offer.Screen()); ++round) {
    client.Update(20);
    if (Readable(wait_fd, 20)) {
      offer.ReadKey();
    }
  }
  EXPECT_EQ(client.view, wire::View::Of(offer.Screen()));
  EXPECT_FALSE(Readable(wait_fd, 0));
}

TEST(SysopConsoleServer, ClientKeysComeAfterLocalOnesAndTellWhereTheShellGoes) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  client.Update();

  client.Key(ExtendedKey(scan::kUp));
  client.Key("h");
  client.Send(wire::Kind::kKey, "not a key");
  client.Key(ExtendedKey(scan::kF5));
  offer.local_keys->Type(ExtendedKey(scan::kF10));

  EXPECT_EQ(offer.ReadKey(), ExtendedKey(scan::kF10));
  EXPECT_FALSE(ShellOnSysopClient(*offer.console.console));
  EXPECT_EQ(offer.ReadKey(), ExtendedKey(scan::kUp));
  EXPECT_TRUE(ShellOnSysopClient(*offer.console.console));
  EXPECT_EQ(offer.ReadKey(), "h");
  EXPECT_EQ(offer.ReadKey(), ExtendedKey(scan::kF5));
  EXPECT_EQ(offer.ReadKey(), "");
}

TEST(SysopConsoleServer, TheWaitDescriptorWakesForTheSysopAndOnlyThen) {
  Offer offer;
  const int wait_fd = offer.console.keyboard->WaitDescriptor();
  ASSERT_GE(wait_fd, 0);
  ASSERT_EQ(offer.Listen(), "");
  EXPECT_FALSE(Readable(wait_fd, 0));

  TestClient client(offer.Path());
  EXPECT_TRUE(Readable(wait_fd, kPatienceMs)); // a sysop knocks
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_FALSE(Readable(wait_fd, 0)); // taken in: an idle door sleeps again
  client.Update();

  client.Key("x");
  EXPECT_TRUE(Readable(wait_fd, kPatienceMs));
  EXPECT_EQ(offer.ReadKey(), "x");
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_FALSE(Readable(wait_fd, 0));

  client.Close();
  EXPECT_TRUE(Readable(wait_fd, kPatienceMs)); // the detach
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_FALSE(Readable(wait_fd, 0));
}

TEST(SysopConsoleServer, OneSysopAtATimeAndAnotherAfterADetach) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  auto first = std::make_unique<TestClient>(offer.Path());
  offer.Refresh();
  ASSERT_TRUE(first->Update());

  TestClient second(offer.Path());
  ASSERT_TRUE(offer.RefreshUntilHeard(second));
  const auto refusal = second.Next();
  ASSERT_HAS_VALUE(refusal);
  EXPECT_EQ(refusal->kind, wire::Kind::kRefused);
  EXPECT_NE(refusal->payload.find("Node 3 already has a sysop attached"), std::string::npos);
  EXPECT_TRUE(second.Hung());
  // The first sysop goes on undisturbed.
  first->Key("a");
  EXPECT_EQ(offer.ReadKey(), "a");
  EXPECT_TRUE(offer.console.console->HasTerminal());

  first.reset(); // detach
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_FALSE(offer.console.console->HasTerminal());
  offer.Screen().Write("while nobody watched");
  offer.Refresh();

  TestClient third(offer.Path());
  ASSERT_TRUE(offer.RefreshUntilHeard(third));
  ASSERT_TRUE(third.Update());
  EXPECT_EQ(third.screens, 1);
  EXPECT_EQ(third.view, wire::View::Of(offer.Screen()));
}

TEST(SysopConsoleServer, AClientThatSpeaksNonsenseIsDropped) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  client.Update();
  client.SendRaw("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(offer.ReadKey(), "");
  EXPECT_TRUE(client.Hung());
  EXPECT_FALSE(offer.console.console->HasTerminal());
}

TEST(SysopConsoleServer, TheShellRunsOnTheClientAndTheDoorWaitsForItsReport) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  client.Update();
  offer.Screen().ClearScreen();
  offer.Screen().Write("Sysop has exited to DOS ...");

  std::thread sysop([&] {
    // The screen goes first, then the request; keys typed meanwhile go nowhere.
    std::optional<wire::Message> message;
    while ((message = client.Next()) && message->kind != wire::Kind::kRunShell) {
      if (message->kind == wire::Kind::kChanges) {
        wire::ApplyChanges(client.view, message->payload);
      }
    }
    if (message) {
      client.Key("k");
      client.Send(wire::Kind::kShellDone, wire::EncodeStatus(7));
    }
  });
  EXPECT_EQ(RunShellOnSysopClient(*offer.console.console), 7);
  sysop.join();
  EXPECT_NE(wire::View::Of(offer.Screen()).cells, wire::View{}.cells);
  EXPECT_EQ(client.view.cells, wire::View::Of(offer.Screen()).cells);
  EXPECT_EQ(offer.ReadKey(), "");
  // After the shell the client is sent the whole screen again.
  client.Update();
  EXPECT_EQ(client.screens, 2);
}

TEST(SysopConsoleServer, AShellWhoseClientGoesAwayEndsTheWait) {
  Offer offer;
  ASSERT_EQ(offer.Listen(), "");
  TestClient client(offer.Path());
  offer.Refresh();
  client.Update();
  std::thread sysop([&] {
    while (auto message = client.Next()) {
      if (message->kind == wire::Kind::kRunShell) {
        // A second sysop knocking meanwhile is refused, not left hanging.
        TestClient other(offer.Path());
        const auto refusal = other.Next();
        EXPECT_TRUE(refusal && refusal->kind == wire::Kind::kRefused);
        break;
      }
    }
    client.Close();
  });
  EXPECT_EQ(RunShellOnSysopClient(*offer.console.console), -1);
  sysop.join();
  EXPECT_FALSE(ShellOnSysopClient(*offer.console.console));
  EXPECT_EQ(RunShellOnSysopClient(*offer.console.console), -1);
}

} // namespace
} // namespace platform
