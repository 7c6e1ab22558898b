// Telling a lock wait and giving one up.
#include "platform/files/lock_wait.h"

#include "platform/runtime_error.h"

namespace platform {

std::string DescribeLockWait(const LockWait& wait) {
  const std::string holder =
      wait.holder_pid > 0 ? "process " + std::to_string(wait.holder_pid) : "another process";
  // Whole seconds, rounded down: 12999 ms reads as 12 s, and a wait under 1000 ms as 0 s.
  return wait.file + " (its lock " + wait.lock_file + " held by " + holder + " for " +
         std::to_string(wait.waited_ms / 1000) + " s)";
}

// Thrown from a guard's Waiting, the error unwinds through WaitForLock, where the destructor of
// any QueuedRequest breaks the blocking request and joins its thread.
void GiveUpLockWait(const LockWait& wait) {
  throw RuntimeError(error_code::kPermissionDenied, 0,
                     "gave up waiting for " + DescribeLockWait(wait));
}

} // namespace platform
