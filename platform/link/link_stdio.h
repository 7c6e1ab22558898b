// The BBS's own connection on the door's standard input and output, which stands where a FOSSIL
// driver stood: the descriptors' check that gives the FOSSIL status, and raw mode for a terminal
// on them. BBS programs hand doors a cooked pseudo-terminal; without raw mode the caller would
// see every key twice and Ctrl-C would kill the door.
#pragma once

#include <termios.h>

namespace platform {

// kFossilPresent when `in_fd` can be read and `out_fd` written, else 0.
int StdioFossilStatus(int in_fd, int out_fd);

// Puts the terminals on the descriptors (if any) into raw mode: no echo, no line mode, no
// signals, no input or output translation, keeping speed and character size. The saved settings
// come back in Restore, in the destructor, and at program exit even when the link is never
// closed.
class TerminalRawMode {
public:
  TerminalRawMode() = default;
  ~TerminalRawMode() { Restore(); }
  TerminalRawMode(const TerminalRawMode&) = delete;
  TerminalRawMode& operator=(const TerminalRawMode&) = delete;

  void Enter(int in_fd, int out_fd);
  void Restore();
  bool Active() const { return count_ > 0; }

private:
  struct Saved {
    int fd = -1;
    termios settings{};
    int slot = -1; // its place in the program-exit list
  };
  Saved saved_[2];
  int count_ = 0;
};

} // namespace platform
