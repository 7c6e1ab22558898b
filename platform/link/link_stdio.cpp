// The BBS's connection on the door's standard input and output.
#include "platform/link/link_stdio.h"

#include "platform/link/link.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// tcsetattr from a process in the background of the sysop's shell would stop it with SIGTTOU.
int SetTerminal(int fd, const termios& settings) {
  struct sigaction ignore {};
  struct sigaction old {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  // The disposition belongs to the whole process, so it is swapped only around the one tcsetattr
  // call and the old one is put back whatever the result.
  sigaction(SIGTTOU, &ignore, &old);
  const int result = tcsetattr(fd, TCSANOW, &settings);
  sigaction(SIGTTOU, &old, nullptr);
  return result;
}

// Terminals to put back at program exit, whichever way the program ends through exit().
struct ExitEntry {
  bool used = false;
  int fd = -1;
  termios settings{};
};
std::mutex exit_mutex;
// Guarded by exit_mutex. An entry's index is the slot that RememberForExit returns and
// ForgetForExit frees.
std::array<ExitEntry, 8> exit_list;

void RestoreAtExit() {
  std::lock_guard lock(exit_mutex);
  for (ExitEntry& entry : exit_list) {
    if (entry.used) {
      SetTerminal(entry.fd, entry.settings);
      entry.used = false;
    }
  }
}

int RememberForExit(int fd, const termios& settings) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(RestoreAtExit); });
  std::lock_guard lock(exit_mutex);
  for (std::size_t i = 0; i < exit_list.size(); ++i) {
    if (!exit_list[i].used) {
      exit_list[i] = {true, fd, settings};
      return static_cast<int>(i);
    }
  }
  // With all eight entries taken the terminal still goes raw, but only Restore or the destructor
  // puts it back.
  return -1;
}

void ForgetForExit(int slot) {
  if (slot < 0) {
    return;
  }
  std::lock_guard lock(exit_mutex);
  exit_list[static_cast<std::size_t>(slot)].used = false;
}

// Works on a copy, so the caller keeps the original to save; c_cflag, with the character size, is
// left alone.
termios RawTerminal(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  // A blocking read returns as soon as one byte is there, with no timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool SameDevice(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

} // namespace

int StdioFossilStatus(int in_fd, int out_fd) {
  const int in_flags = fcntl(in_fd, F_GETFL);
  const int out_flags = fcntl(out_fd, F_GETFL);
  // O_RDWR passes both tests; a closed descriptor fails F_GETFL with -1.
  if (in_flags < 0 || out_flags < 0 || (in_flags & O_ACCMODE) == O_WRONLY ||
      (out_flags & O_ACCMODE) == O_RDONLY) {
    return 0;
  }
  return kFossilPresent;
}

void TerminalRawMode::Enter(int in_fd, int out_fd) {
  // A second Enter would save the raw settings as the ones to restore.
  if (Active()) {
    return;
  }
  for (int fd : {in_fd, out_fd}) {
    termios settings{};
    // Pipes and files fail tcgetattr and are skipped. When both descriptors are one terminal, the
    // second pass would read back settings already made raw.
    if (tcgetattr(fd, &settings) != 0 || (count_ == 1 && SameDevice(fd, saved_[0].fd))) {
      continue;
    }
    const termios raw = RawTerminal(settings);
    if (SetTerminal(fd, raw) != 0) {
      continue;
    }
    saved_[count_] = {fd, settings, RememberForExit(fd, settings)};
    ++count_;
  }
}

void TerminalRawMode::Restore() {
  for (int i = count_ - 1; i >= 0; --i) {
    SetTerminal(saved_[i].fd, saved_[i].settings);
    // Freed only after the settings are back; a slot left in use would make program exit set a
    // descriptor number that may by then be something else.
    ForgetForExit(saved_[i].slot);
  }
  count_ = 0;
}

} // namespace platform
