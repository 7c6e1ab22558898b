// racelot-sysop: the sysop's console of a running node, from any terminal.
//
//   racelot-sysop NODE      attach to node NODE's session (its socket in the console folder)
//   racelot-sysop SOCKET    attach through the socket at that path
//
// It draws the node's local screen, all 25 rows with the status line, as the door holds it, and
// sends every key as the node's local keyboard: the arrows, Home, F3 to F10, Alt-X, Alt-N, ESC
// and typing in a chat work as at the node itself. Ctrl-] detaches and leaves the session
// running. F5 runs the sysop's shell ($SHELL) here, in this terminal, while the caller waits;
// leaving the shell goes back to the node.
//
// The console folder is RACELOT_SYSOP_DIR, else $XDG_RUNTIME_DIR/racelot, else
// /tmp/racelot-<uid>, the same settings the door reads.
#include "platform/console/console.h"
#include "platform/console/sysop_console.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "platform/screen/sysop_console_protocol.h"
#include "racelot_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace wire = platform::sysop_wire;

// The client's own key: Ctrl-], as telnet has it. It never reaches the node.
constexpr char kDetachKey = 0x1D;

void Say(const std::string& text) {
  const std::string line = "racelot-sysop: " + text + "\n";
  const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

constexpr std::string_view kUsage =
    "usage: racelot-sysop NODE | SOCKET\n"
    "       racelot-sysop --help | --version\n"
    "\n"
    "Attaches to the sysop console of a running node: NODE is the node's number, its\n"
    "socket found in the console folder (RACELOT_SYSOP_DIR, else\n"
    "$XDG_RUNTIME_DIR/racelot, else /tmp/racelot-<uid>); SOCKET is a socket's path.\n"
    "Keys go to the node as its local keyboard (arrows, Home, F3-F10, Alt-X, Alt-N,\n"
    "ESC, chat typing). Ctrl-] detaches and leaves the session running. F5 runs\n"
    "your shell here while the caller waits. See racelot-sysop(1).\n";

void Print(int fd, std::string_view text) {
  const ssize_t written = write(fd, text.data(), text.size());
  (void)written;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      return false;
    }
  }
  return true;
}

int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads what the socket has into the reader; false at end of file or error.
bool Receive(int fd, wire::Reader& reader) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got > 0) {
      reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return false;
  }
}

// The door's first word: the whole screen, or why it will not have this client.
std::optional<wire::Message> FirstMessage(int fd, wire::Reader& reader) {
  for (;;) {
    if (auto message = reader.Next()) {
      return message;
    }
    if (reader.Broken() || !Receive(fd, reader)) {
      return std::nullopt;
    }
  }
}

// The shell the door asks for (the sysop's F5): the console steps aside until the shell ends and
// the door hears its exit status. False when the door can no longer be told.
bool RunShellForTheDoor(int fd, wire::View& view, platform::Console& console) {
  view.PaintInto(console.Screen());
  console.Refresh();
  console.Suspend();
  const std::string banner = "\r\nShell for the node: the caller waits until you leave it "
                             "(exit).\r\n";
  const ssize_t written = write(STDOUT_FILENO, banner.data(), banner.size());
  (void)written;
  platform::SystemProcesses processes;
  const int status = processes.RunShell();
  console.Resume();
  return SendAll(fd, wire::Frame(wire::Kind::kShellDone, wire::EncodeStatus(status)));
}

enum class End { kDetached, kSessionEnded, kBroken };

End Run(int fd, wire::Reader& reader, wire::View& view, platform::LocalConsole& local) {
  platform::Console& console = *local.console;
  platform::Keyboard& keyboard = *local.keyboard;
  view.PaintInto(console.Screen());
  console.Refresh();
  for (;;) {
    // Messages that came with the last read first.
    bool repaint = false;
    while (auto message = reader.Next()) {
      switch (message->kind) {
      case wire::Kind::kScreen:
        if (!wire::ApplyScreen(view, message->payload)) {
          return End::kBroken;
        }
        repaint = true;
        break;
      case wire::Kind::kChanges:
        if (!wire::ApplyChanges(view, message->payload)) {
          return End::kBroken;
        }
        repaint = true;
        break;
      case wire::Kind::kBeep:
        console.Beep();
        break;
      case wire::Kind::kRunShell:
        if (!RunShellForTheDoor(fd, view, console)) {
          return End::kSessionEnded;
        }
        break;
      default:
        break; // a client's kinds mean nothing coming from the door
      }
    }
    if (reader.Broken()) {
      return End::kBroken;
    }
    if (repaint) {
      view.PaintInto(console.Screen());
      console.Refresh();
    }

    pollfd fds[2] = {{fd, POLLIN, 0}, {keyboard.WaitDescriptor(), POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    // After a signal (a resize among them) the keyboard is read too: curses turns it into keys.
    for (std::string key = keyboard.ReadKey(); !key.empty(); key = keyboard.ReadKey()) {
      if (key.size() == 1 && key[0] == kDetachKey) {
        return End::kDetached;
      }
      if (!SendAll(fd, wire::Frame(wire::Kind::kKey, key))) {
        return End::kSessionEnded;
      }
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (!Receive(fd, reader)) {
        return End::kSessionEnded;
      }
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Print(STDOUT_FILENO, kUsage);
      return 0;
    }
    if (arg == "--version") {
      Print(STDOUT_FILENO, "racelot-sysop " RACELOT_VERSION "\n");
      return 0;
    }
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    if (argc == 2) {
      Say(std::string("unknown option ") + argv[1]);
    }
    Print(STDERR_FILENO, kUsage);
    return 2;
  }
  const std::string target = argv[1];
  platform::ProcessEnvironment environment;
  const bool by_node = AllDigits(target) && target.size() <= 6;
  const std::vector<std::string> paths =
      by_node ? platform::SysopSocketCandidates(environment, std::stoi(target))
              : std::vector<std::string>{target};
  const std::string name = by_node ? "node " + target : target;

  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    Say("the console needs a terminal");
    return 1;
  }
  // The first place where a session listens; the reasons of the others if none does.
  int fd = -1;
  std::string path;
  std::string failures;
  for (const std::string& candidate : paths) {
    fd = Connect(candidate);
    if (fd >= 0) {
      path = candidate;
      break;
    }
    failures += (failures.empty() ? "" : ", ") + candidate + ": " + std::strerror(errno);
  }
  if (fd < 0) {
    Say("no console to attach to (" + failures + "); is a session running on " + name + "?");
    return 1;
  }
  wire::Reader reader;
  const std::optional<wire::Message> first = FirstMessage(fd, reader);
  wire::View view;
  if (!first) {
    Say("the session on " + name + " closed the connection");
    close(fd);
    return 1;
  }
  if (first->kind == wire::Kind::kRefused) {
    Say(first->payload);
    close(fd);
    return 1;
  }
  if (first->kind != wire::Kind::kScreen || !wire::ApplyScreen(view, first->payload)) {
    Say(path + " does not speak the console protocol");
    close(fd);
    return 1;
  }

  End end = End::kBroken;
  {
    platform::LocalConsole local = platform::OpenLocalConsole(STDIN_FILENO, STDOUT_FILENO);
    if (!local.console->HasTerminal()) {
      Say("cannot draw on this terminal");
      close(fd);
      return 1;
    }
    end = Run(fd, reader, view, local);
  } // the terminal is given back here
  close(fd);
  switch (end) {
  case End::kDetached:
    Say("detached from " + name + "; the session goes on");
    return 0;
  case End::kSessionEnded:
    Say("the session on " + name + " has ended");
    return 0;
  case End::kBroken:
    break;
  }
  Say("the session on " + name + " sent something this client cannot read");
  return 1;
}
