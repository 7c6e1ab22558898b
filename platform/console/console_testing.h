// The console tests' terminal: a pseudo-terminal of 25 rows by 80 columns that curses takes for
// an xterm, and what the console drew on it. Test-only; nothing in the door includes it.
#pragma once

#include "platform/link/link_testing.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <string>

namespace platform::testing {

// master: the terminal's far end, where the drawing arrives; slave: the console's descriptor.
struct ConsoleTerminal : PtyPair {
  ConsoleTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    setenv("TERM", "xterm-256color", 1);
  }
  // Reads what the console sent until the line is quiet, so that its output never blocks.
  std::string Drain() const { return ReadUntilQuiet(master, 50); }
};

} // namespace platform::testing
