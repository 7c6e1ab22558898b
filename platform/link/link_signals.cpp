// The hang-up signals (SIGHUP, SIGTERM) that BBS programs send when the caller goes.
#include "platform/link/link_signals.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace platform {

namespace {

volatile std::sig_atomic_t hangup_signalled = 0;

extern "C" void NoteHangup(int) {
  hangup_signalled = 1;
}

} // namespace

void InstallHangupSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = NoteHangup;
    action.sa_flags = 0;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    // A file-size limit fails the write (disk full, error 61) instead of killing the door.
    sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

bool HangupSignalled() {
  return hangup_signalled != 0;
}

// Declared for the tests in platform/link_testing.h.
void ClearHangupSignalForTesting() {
  hangup_signalled = 0;
}

} // namespace platform
