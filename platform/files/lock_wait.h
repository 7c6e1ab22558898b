// A wait for a lock that another process holds on a shared file, and what may end it.
//
// The file layer never waits for a lock blindly: between its tries it reports the wait to a
// guard, which ends it by throwing. The door's guard is its session guards (a lost carrier, the
// time limit, a wait as long as the inactivity limit); a file system given none, as the sysop's
// tools have it, gives up after kDefaultLockWaitMs.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct LockWait {
  std::string file;      // the file whose lock is waited for, as the caller named it
  std::string lock_file; // the lock companion that is held
  std::int64_t waited_ms = 0;
  int holder_pid = 0; // the process that holds the lock when the system says; else 0
};

// "RACELOT.USR (its lock .RACELOT.USR.lock held by process 1234 for 12 s)"; "by another process"
// when the system does not say which.
std::string DescribeLockWait(const LockWait& wait);

// Ends a wait as a stuck step: run-time error 70 (permission denied, what a locked file gives)
// naming the file, the holder and the time waited.
[[noreturn]] void GiveUpLockWait(const LockWait& wait);

// How often at least the guard hears of a wait that goes on.
inline constexpr std::int64_t kLockWaitCheckMs = 200;
// How long a wait without a guard of its own may last.
inline constexpr std::int64_t kDefaultLockWaitMs = 30000;

class LockWaitGuard {
public:
  virtual ~LockWaitGuard() = default;
  // Called every kLockWaitCheckMs or so while another process holds the lock; throws to end
  // the wait, which then takes nothing.
  virtual void Waiting(const LockWait& wait) = 0;
};

// Gives a wait up once it has lasted `limit_ms`.
class BoundedLockWait final : public LockWaitGuard {
public:
  explicit BoundedLockWait(std::int64_t limit_ms = kDefaultLockWaitMs) : limit_ms_(limit_ms) {}
  void Waiting(const LockWait& wait) override {
    if (wait.waited_ms >= limit_ms_) {
      GiveUpLockWait(wait);
    }
  }

private:
  std::int64_t limit_ms_;
};

} // namespace platform
