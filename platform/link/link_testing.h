// Helpers for the link tests: a pseudo-terminal pair standing for the caller's end of a serial
// line or of the BBS's connection, modem lines the test controls, and waits with a deadline for
// what other threads and the kernel deliver. Test-only; nothing in the door includes it.
#pragma once

#include "platform/link/link_uart.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace platform {
// Forgets an earlier hang-up signal (platform/link_signals.cpp); for tests that raise one.
void ClearHangupSignalForTesting();
} // namespace platform

namespace platform::testing {

// master: the caller's side; slave: the side the door uses.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  PtyPair() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
    slave_path = name;
  }
  ~PtyPair() {
    CloseMaster();
    CloseSlave();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  void CloseMaster() {
    if (master >= 0) {
      ::close(master);
      master = -1;
    }
  }
  void CloseSlave() {
    if (slave >= 0) {
      ::close(slave);
      slave = -1;
    }
  }
  // What the caller types.
  void Type(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        throw std::runtime_error("write to the pty failed");
      }
      done += static_cast<std::size_t>(n);
    }
  }
};

// Reads what arrives on `fd` until `quiet_ms` pass with nothing new (or the descriptor ends).
inline std::string ReadUntilQuiet(int fd, int quiet_ms = 200) {
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0 || (p.revents & POLLIN) == 0) {
      return got;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return got;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Reads at least `count` bytes (fewer only when the descriptor ends or 5 seconds pass).
inline std::string ReadAtLeast(int fd, std::size_t count) {
  std::string got;
  char buffer[256];
  while (got.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || (p.revents & POLLIN) == 0) {
      return got;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return got;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Calls `done` until it is true, for at most `limit`; returns its last answer.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Modem lines the test drives: DCD and CTS present until it says otherwise.
class FakeModemLines final : public ModemLines {
public:
  std::optional<int> Get() override {
    ++queries;
    return bits.load();
  }
  void Raise(int b) override {
    if (b & TIOCM_RTS && !(bits & TIOCM_RTS)) {
      ++rts_raised;
    }
    bits |= b;
  }
  void Lower(int b) override {
    if (b & TIOCM_RTS && (bits & TIOCM_RTS)) {
      ++rts_lowered;
    }
    bits &= ~b;
  }
  void DropCarrier() { bits &= ~TIOCM_CAR; }
  void HoldCts(bool hold) {
    if (hold) {
      bits &= ~TIOCM_CTS;
    } else {
      bits |= TIOCM_CTS;
    }
  }

  std::atomic<int> bits{TIOCM_CAR | TIOCM_CTS};
  std::atomic<int> queries{0};
  std::atomic<int> rts_lowered{0};
  std::atomic<int> rts_raised{0};
};

} // namespace platform::testing
