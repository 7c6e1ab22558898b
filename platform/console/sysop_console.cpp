// The console server of a door session: a wrapper around the local console and keyboard that
// offers them on the node's Unix-domain socket. Rows and columns count from 1.
//
// Nothing here spins: the keyboard's wait descriptor is an epoll set of the local keyboard, the
// listening socket and the client, so the door's idle poll() wakes for any of them. Output to a
// slow client is never queued without bound: while earlier updates are still on their way, new
// ones are not made; the next update then carries everything that changed meanwhile.
#include "platform/console/sysop_console.h"
#include "platform/console/sysop_console_internal.h"

#include "platform/screen/sysop_console_protocol.h"
#include "platform/settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <typeinfo>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

namespace wire = sysop_wire;

// The longest the probe of an existing node socket may wait for an answer.
constexpr int kProbeWaitMs = 200;

// How often a refresh looks for a sysop knocking: a race refreshes the screen a few times per run
// of the line, and a look at every one was most of the door's system calls while it raced. A
// sysop is still taken in within a tenth of a second, and at once by a door waiting for a key.
constexpr std::int64_t kKnockLookMs = 100;

// Sockets this process made, removed at exit also when the program ends without unwinding.
struct OwnedSocket {
  std::string path;
  dev_t device;
  ino_t inode;
};

std::vector<OwnedSocket>& OwnedSockets() {
  static std::vector<OwnedSocket> sockets;
  return sockets;
}

// Removes the socket only while it is still the one this process made.
void RemoveOwnedSocket(const OwnedSocket& owned) {
  struct stat st {};
  if (lstat(owned.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == owned.device &&
      st.st_ino == owned.inode) {
    unlink(owned.path.c_str());
  }
}

void RemoveOwnedSocketsAtExit() {
  for (const OwnedSocket& owned : OwnedSockets()) {
    RemoveOwnedSocket(owned);
  }
  OwnedSockets().clear();
}

// The folder only the door's user may enter: made 0700 when it is missing; an existing one is
// used only when it is a real folder of ours that nobody else may enter. Its permissions are never
// changed: RACELOT_SYSOP_DIR may name a folder that others share (the system's temporary folder,
// the BBS's root), and taking it private would lock them out.
std::string PreparePrivateDir(const std::string& dir) {
  const bool made = mkdir(dir.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    return "cannot make " + dir + ": " + std::strerror(errno);
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    return "cannot read " + dir + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return dir + " is not a folder of this user";
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return dir + " is open to other users (mode " + mode +
           "); name a folder of mode 0700 in RACELOT_SYSOP_DIR";
  }
  return {};
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a session listens on the socket; false when it was left behind by one that ended.
// Never waits long: a session stuck with its queue of waiting clients full would otherwise hold
// the new door at start-up. A full queue means someone listens.
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    return true; // cannot tell: leave it alone
  }
  int result = 0;
  do {
    result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  int error = result == 0 ? 0 : errno;
  if (error == EINPROGRESS) {
    pollfd p{probe, POLLOUT, 0};
    socklen_t length = sizeof error;
    if (poll(&p, 1, kProbeWaitMs) <= 0 ||
        getsockopt(probe, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      error = EAGAIN; // still waiting: someone is there, just slow
    }
  }
  close(probe);
  return !(error == ECONNREFUSED || error == ENOENT);
}

// True when the peer has closed and nothing of it is left to read.
bool HungUp(int fd) {
  char byte = 0;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// False for the model-only console, which never draws.
bool Draws(const Console& console) {
  return typeid(console) != typeid(HeadlessConsole);
}

// What the console and the keyboard of one offer share.
class SysopCore {
public:
  SysopCore(LocalConsole inner, const Environment& environment, Clock& clock)
      : inner_(std::move(inner)), inner_draws_(Draws(*inner_.console)),
        dir_(SysopConsoleDir(environment)), clock_(clock), epoll_fd_(epoll_create1(EPOLL_CLOEXEC)) {
    const int keyboard_fd = inner_.keyboard->WaitDescriptor();
    if (keyboard_fd >= 0) {
      Watch(keyboard_fd, EPOLLIN);
    }
  }
  ~SysopCore() {
    DropClient();
    if (listen_fd_ >= 0) {
      close(listen_fd_);
      RemoveOwnedSocket(owned_);
      auto& owned = OwnedSockets();
      std::erase_if(owned, [&](const OwnedSocket& o) { return o.path == owned_.path; });
    }
    if (epoll_fd_ >= 0) {
      close(epoll_fd_);
    }
  }
  SysopCore(const SysopCore&) = delete;
  SysopCore& operator=(const SysopCore&) = delete;

  void SetScreen(ScreenModel* screen) { screen_ = screen; }
  Console& InnerConsole() { return *inner_.console; }
  Keyboard& InnerKeyboard() { return *inner_.keyboard; }
  int WaitDescriptor() const { return epoll_fd_; }
  bool Attached() const { return client_fd_ >= 0; }
  bool LastKeyFromClient() const { return last_key_from_client_ && Attached(); }

  std::string Listen(int node_number);
  void ListenOnceKnown(std::function<int()> node_number,
                       std::function<void(const std::string&)> on_failure) {
    node_source_ = std::move(node_number);
    on_failure_ = std::move(on_failure);
    MaybeListen();
  }

  // The door refreshed the screen: the wrapped console draws it, the client gets the changes.
  void Refresh() {
    MaybeListen();
    DrawInner();
    if (listen_fd_ >= 0 && clock_.MonotonicMs() - last_knock_look_ms_ >= kKnockLookMs) {
      AcceptClients();
    }
    SendUpdates();
  }

  void Beep() {
    InnerConsole().Beep();
    if (Attached()) {
      out_ += wire::Frame(wire::Kind::kBeep);
      Flush();
    }
  }

  std::string ReadKey() {
    std::string key = InnerKeyboard().ReadKey();
    if (!key.empty()) {
      last_key_from_client_ = false;
      return key;
    }
    MaybeListen();
    // The door's wait for a key wakes for a knock too: it is taken in at once.
    AcceptClients();
    ReadClient();
    SendUpdates();
    if (keys_.empty()) {
      return {};
    }
    key = std::move(keys_.front());
    keys_.pop_front();
    last_key_from_client_ = true;
    return key;
  }

  int RunShellOnClient();

private:
  void Watch(int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
  }
  void WatchWrites(bool on) {
    if (on == watching_writes_ || client_fd_ < 0) {
      return;
    }
    epoll_event event{};
    event.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    event.data.fd = client_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, client_fd_, &event);
    watching_writes_ = on;
  }

  void MaybeListen() {
    if (!node_source_) {
      return;
    }
    const int node = node_source_();
    if (node > 0) {
      node_source_ = nullptr;
      const std::string error = Listen(node);
      if (!error.empty() && on_failure_) {
        on_failure_(error);
      }
    }
  }

  void DrawInner() {
    // A console that draws nothing (the BBS runs the door in the background) is not handed the
    // screen at every refresh.
    if (screen_ == nullptr || !inner_draws_) {
      return;
    }
    if (screen_->Generation() != inner_generation_ || screen_->BellCount() != inner_bells_) {
      inner_generation_ = screen_->Generation();
      inner_bells_ = screen_->BellCount();
      InnerConsole().Screen() = *screen_;
    }
    InnerConsole().Refresh();
  }

  // What is still on its way first: only then are new changes made, so that a slow client
  // gets them together in one update instead of a growing queue.
  void SendUpdates() {
    if (Flush()) {
      SyncClient();
      Flush();
    }
  }

  void AcceptClients();
  void Refuse(int fd, const std::string& text);
  void DropClient();
  void ReadClient();
  void Handle(const wire::Message& message);
  void SyncClient();
  // Sends what it can without waiting; false when the client is gone.
  bool Flush();

  LocalConsole inner_;
  bool inner_draws_;
  std::string dir_;
  Clock& clock_;
  int epoll_fd_;
  ScreenModel* screen_ = nullptr;
  int node_number_ = 0;
  std::function<int()> node_source_;
  std::function<void(const std::string&)> on_failure_;
  int listen_fd_ = -1;
  std::int64_t last_knock_look_ms_ =
      std::numeric_limits<std::int64_t>::min() / 2; // the first refresh looks at once
  OwnedSocket owned_{};
  int client_fd_ = -1;
  bool watching_writes_ = false;
  wire::Reader reader_;
  wire::View client_view_;
  std::uint64_t client_generation_ = 0;
  std::uint64_t client_bells_ = 0;
  std::uint64_t inner_generation_ = ~std::uint64_t{0};
  std::uint64_t inner_bells_ = 0;
  std::string out_;
  std::deque<std::string> keys_;
  bool last_key_from_client_ = false;
  // Set while the door waits for the client's shell.
  bool in_shell_ = false;
  std::optional<std::int32_t> shell_status_;
};

std::string SysopCore::Listen(int node_number) {
  if (listen_fd_ >= 0) {
    return {};
  }
  if (epoll_fd_ < 0) {
    return "cannot watch the console socket";
  }
  node_number_ = node_number;
  if (std::string error = PreparePrivateDir(dir_); !error.empty()) {
    return error;
  }
  const std::string path = dir_ + "/node" + std::to_string(node_number) + ".sock";
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    return path + " is too long for a socket (at most " +
           std::to_string(sizeof(address.sun_path) - 1) +
           " characters); name a shorter folder in RACELOT_SYSOP_DIR";
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::string("cannot make a socket: ") + std::strerror(errno);
  }
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  if (bind(fd, raw, sizeof(address)) != 0) {
    struct stat st {};
    if (errno != EADDRINUSE || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
      const std::string error = path + ": " + std::strerror(errno);
      close(fd);
      return error;
    }
    if (SomeoneListens(address)) {
      close(fd);
      return "a live session already offers " + path;
    }
    // Left behind by a session that ended without cleaning up.
    unlink(path.c_str());
    if (bind(fd, raw, sizeof(address)) != 0) {
      const std::string error = path + ": " + std::strerror(errno);
      close(fd);
      return error;
    }
  }
  struct stat st {};
  if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, 4) != 0) {
    const std::string error = path + ": " + std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return error;
  }
  listen_fd_ = fd;
  owned_ = OwnedSocket{path, st.st_dev, st.st_ino};
  // The list first, so that it outlives the exit handler that reads it.
  std::vector<OwnedSocket>& owned = OwnedSockets();
  static const bool registered = std::atexit(RemoveOwnedSocketsAtExit) == 0;
  (void)registered;
  owned.push_back(owned_);
  Watch(listen_fd_, EPOLLIN);
  return {};
}

void SysopCore::AcceptClients() {
  if (listen_fd_ < 0) {
    return;
  }
  last_knock_look_ms_ = clock_.MonotonicMs();
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) {
        continue;
      }
      return; // EAGAIN: none waiting (or a client that gave up before it was taken)
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        (peer.uid != geteuid() && peer.uid != 0)) {
      Refuse(fd, "This node's console belongs to another user.");
      continue;
    }
    if (HungUp(fd)) {
      close(fd); // gone before it was taken in, such as another session's check for a listener
      continue;
    }
    if (Attached() && HungUp(client_fd_)) {
      DropClient(); // detached, and only the end of file is left to read
    }
    if (Attached()) {
      Refuse(fd, "Node " + std::to_string(node_number_) +
                     " already has a sysop attached; only one at a time.");
      continue;
    }
    client_fd_ = fd;
    watching_writes_ = false;
    Watch(client_fd_, EPOLLIN);
    reader_ = wire::Reader();
    out_.clear();
    if (screen_ != nullptr) {
      client_view_ = wire::View::Of(*screen_);
      client_generation_ = screen_->Generation();
      client_bells_ = screen_->BellCount();
      out_ += wire::Frame(wire::Kind::kScreen, wire::EncodeScreen(client_view_));
    }
  }
}

void SysopCore::Refuse(int fd, const std::string& text) {
  // A short message fits the new socket's buffer; the client reads it after the close.
  const std::string frame = wire::Frame(wire::Kind::kRefused, text);
  const ssize_t sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
  (void)sent;
  close(fd);
}

void SysopCore::DropClient() {
  if (client_fd_ < 0) {
    return;
  }
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, client_fd_, nullptr);
  close(client_fd_);
  client_fd_ = -1;
  watching_writes_ = false;
  out_.clear();
  reader_ = wire::Reader();
  last_key_from_client_ = false;
}

void SysopCore::ReadClient() {
  if (!Attached()) {
    return;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(client_fd_, buffer, sizeof(buffer), 0);
    if (got > 0) {
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    }
    // End of file: the sysop detached (or the client died).
    for (auto message = reader_.Next(); message; message = reader_.Next()) {
      Handle(*message);
    }
    DropClient();
    return;
  }
  for (auto message = reader_.Next(); message; message = reader_.Next()) {
    Handle(*message);
  }
  if (reader_.Broken()) {
    DropClient();
  }
}

void SysopCore::Handle(const wire::Message& message) {
  switch (message.kind) {
  case wire::Kind::kKey:
    // Keys typed while the door waits for the client's shell belong to nobody.
    if (!in_shell_ && wire::ValidKey(message.payload)) {
      keys_.push_back(message.payload);
    }
    break;
  case wire::Kind::kShellDone:
    if (in_shell_) {
      shell_status_ = wire::DecodeStatus(message.payload).value_or(-1);
    }
    break;
  default:
    break; // the door's own kinds mean nothing coming from a client
  }
}

void SysopCore::SyncClient() {
  if (!Attached() || screen_ == nullptr || !out_.empty()) {
    return;
  }
  if (screen_->BellCount() != client_bells_) {
    client_bells_ = screen_->BellCount();
    out_ += wire::Frame(wire::Kind::kBeep);
  }
  if (screen_->Generation() == client_generation_) {
    return;
  }
  client_generation_ = screen_->Generation();
  const wire::View now = wire::View::Of(*screen_);
  const std::string changes = wire::EncodeChanges(client_view_, now);
  if (!changes.empty()) {
    out_ += wire::Frame(wire::Kind::kChanges, changes);
  }
  client_view_ = now;
}

bool SysopCore::Flush() {
  while (Attached() && !out_.empty()) {
    const ssize_t sent = send(client_fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      out_.erase(0, static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WatchWrites(true);
      return true;
    }
    DropClient();
    return false;
  }
  WatchWrites(false);
  return Attached();
}

int SysopCore::RunShellOnClient() {
  if (!Attached()) {
    return -1;
  }
  SyncClient();
  // Updates that wait for a slow client go first, then the request.
  out_ += wire::Frame(wire::Kind::kRunShell);
  in_shell_ = true;
  shell_status_.reset();
  while (Attached() && !shell_status_) {
    pollfd fds[2] = {{client_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    if (!out_.empty()) {
      fds[0].events |= POLLOUT;
    }
    const int ready = poll(fds, listen_fd_ >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      continue; // EINTR: a signal's flag is acted on when the door goes on
    }
    if ((fds[1].revents & POLLIN) != 0) {
      AcceptClients();
    }
    if (!out_.empty() && !Flush()) {
      break;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadClient();
    }
  }
  in_shell_ = false;
  // The screen the client shows is unknown after a shell: it gets the whole screen again.
  if (Attached() && screen_ != nullptr) {
    client_view_ = wire::View::Of(*screen_);
    client_generation_ = screen_->Generation();
    out_ += wire::Frame(wire::Kind::kScreen, wire::EncodeScreen(client_view_));
    Flush();
  }
  return shell_status_.value_or(-1);
}

class SysopConsole final : public Console {
public:
  explicit SysopConsole(std::shared_ptr<SysopCore> core) : core_(std::move(core)) {
    core_->SetScreen(&Screen());
    Screen() = core_->InnerConsole().Screen();
  }
  ~SysopConsole() override { core_->SetScreen(nullptr); }
  void Refresh() override { core_->Refresh(); }
  void Beep() override { core_->Beep(); }
  bool HasTerminal() const override {
    return core_->InnerConsole().HasTerminal() || core_->Attached();
  }
  void Suspend() override { core_->InnerConsole().Suspend(); }
  void Resume() override { core_->InnerConsole().Resume(); }
  SysopCore& Core() const { return *core_; }

private:
  std::shared_ptr<SysopCore> core_;
};

class SysopKeyboard final : public Keyboard {
public:
  explicit SysopKeyboard(std::shared_ptr<SysopCore> core) : core_(std::move(core)) {}
  std::string ReadKey() override { return core_->ReadKey(); }
  int WaitDescriptor() const override { return core_->WaitDescriptor(); }

private:
  std::shared_ptr<SysopCore> core_;
};

SysopCore* CoreOf(const Console& console) {
  const auto* offer = dynamic_cast<const SysopConsole*>(&console);
  return offer == nullptr ? nullptr : &offer->Core();
}

} // namespace

namespace {

std::string TmpConsoleDir() {
  return "/tmp/racelot-" + std::to_string(geteuid());
}

std::string SocketName(int node_number) {
  return "/node" + std::to_string(node_number) + ".sock";
}

} // namespace

std::string SysopConsoleDir(const Environment& environment) {
  if (std::string dir = SettingText(environment, "RACELOT_SYSOP_DIR"); !dir.empty()) {
    return dir;
  }
  if (std::string runtime = environment.Get("XDG_RUNTIME_DIR"); !runtime.empty()) {
    return runtime + "/racelot";
  }
  return TmpConsoleDir();
}

std::string SysopSocketPath(const Environment& environment, int node_number) {
  return SysopConsoleDir(environment) + SocketName(node_number);
}

std::vector<std::string> SysopSocketCandidates(const Environment& environment, int node_number) {
  std::vector<std::string> candidates = {SysopSocketPath(environment, node_number)};
  if (SettingText(environment, "RACELOT_SYSOP_DIR").empty() &&
      SysopConsoleDir(environment) != TmpConsoleDir()) {
    candidates.push_back(TmpConsoleDir() + SocketName(node_number));
  }
  return candidates;
}

LocalConsole OfferSysopConsole(LocalConsole inner, const Environment& environment, Clock& clock) {
  auto core = std::make_shared<SysopCore>(std::move(inner), environment, clock);
  return {std::make_unique<SysopConsole>(core), std::make_unique<SysopKeyboard>(core)};
}

std::string ListenForSysop(Console& console, int node_number) {
  SysopCore* core = CoreOf(console);
  if (core == nullptr) {
    return "the console is not offered";
  }
  return core->Listen(node_number);
}

void ListenForSysopOnceNodeKnown(Console& console, std::function<int()> node_number,
                                 std::function<void(const std::string&)> on_failure) {
  if (SysopCore* core = CoreOf(console)) {
    core->ListenOnceKnown(std::move(node_number), std::move(on_failure));
  }
}

bool ShellOnSysopClient(const Console& console) {
  const SysopCore* core = CoreOf(console);
  return core != nullptr && core->LastKeyFromClient();
}

int RunShellOnSysopClient(Console& console) {
  SysopCore* core = CoreOf(console);
  return core == nullptr ? -1 : core->RunShellOnClient();
}

} // namespace platform
