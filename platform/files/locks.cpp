// Shared-file locks.
//
// Renaming gives a replaced file a new inode, so a lock on the file itself would guard nothing.
// A file's lock is therefore an fcntl write lock on a stable companion file beside it,
// ".<NAME>.lock" (NAME upper-cased, so every spelling of a DOS name meets the same lock). The
// companion files stay in place: removing them would let two nodes lock different inodes. Locks
// are open-file-description locks where the kernel has them, so closing another descriptor of the
// same file (a read inside the locked section) never drops the lock.
//
// A companion is the door's user's alone (0600), or its group's too in a folder shared with a
// group (0660): whoever may open one may hold a lock on it. One that is there but may not be
// opened stops the step with error 70; locking the file itself instead would guard nothing, as
// the step then replaces it. Only a folder the door may not write, where no companion can be made
// and files are rewritten in place, has its files locked themselves.
//
// No wait is blind: every little while the wait is reported to the file system's guard with the
// holder's process id when the system says, so that a lock that is never let go ends like any
// other stuck step. A held lock is waited for in the kernel's queue (a blocking request, made by a
// helper thread while this one hears the guard), so that a node keeps its place behind the nodes
// that came before it: one that only tried again now and then would lose to every newcomer, and
// with hundreds of nodes on one file wait for minutes.
#include "platform/files/locks.h"

#include "platform/files/lock_wait.h"
#include "platform/files/opening.h"
#include "platform/files/ownership.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform::file_layer {

namespace {

// One request for the lock: 0 when taken, else the errno (EINTR when a signal broke a wait).
int RequestLock(int fd, short type, bool wait) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;
#ifdef F_OFD_SETLKW
  if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &request) == 0) {
    return 0;
  }
  if (errno != EINVAL) {
    return errno;
  }
  // An old kernel: process-wide locks still serve.
#endif
  return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &request) == 0 ? 0 : errno;
}

} // namespace

bool LockDescriptor(int fd, short type, bool wait) {
  for (;;) {
    const int error = RequestLock(fd, type, wait);
    if (error == 0) {
      return true;
    }
    if (error != EINTR) {
      errno = error;
      return false;
    }
  }
}

namespace {

// Anyone who may open a companion may take a lock on it and hold every node: a new one is the
// door's user's alone, or also its group's when the folder is shared with a group (nodes that
// run as several users of it).
mode_t CompanionMode(const std::string& path) {
  struct stat folder {};
  const bool group_shared =
      ::stat(ParentOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0;
  return group_shared ? 0660 : 0600;
}

[[noreturn]] void RefuseCompanion(const std::string& path, int errno_value) {
  struct stat info {};
  std::string what = path + ": the lock file may not be opened by the door's user";
  if (::lstat(path.c_str(), &info) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    what += " (owner uid " + std::to_string(info.st_uid) + ", mode " + mode + ")";
  }
  throw RuntimeError(error_code::kPermissionDenied, 0,
                     what + ": " + std::strerror(errno_value) +
                         "; the step is not done (remove the lock file while no node plays)");
}

// A lock companion: opened if it is there, else created O_EXCL|O_NOFOLLOW; at a link, only a
// trusted one is followed. Empty when the folder has no room for a new one (the door may not
// write it) but the file is there; a companion that is there but may not be opened is refused.
std::optional<Descriptor> OpenCompanion(const std::string& companion, const std::string& path) {
  const mode_t mode = CompanionMode(companion);
  for (;;) {
    // Walked by the link rule like every path: the folders on the way are checked too.
    const Place place = Place::Of(companion);
    if (place.foreign_link_owner()) {
      return OpenInPlace(companion, O_RDWR | O_CREAT, false); // refused, naming the link
    }
    int fd = OpenAt(place, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
      Descriptor opened(companion, fd);
      struct stat info {};
      if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        RefuseNotRegular(companion, info.st_mode);
      }
      // A companion of the door's user left wider by an older version is narrowed.
      if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
          (info.st_mode & 07777 & ~mode) != 0 && ::fchmod(fd, mode) != 0) {
        Fail("chmod", companion, errno);
      }
      HandRootsFileToFolderOwner(fd, companion);
      return opened;
    }
    if (errno == ELOOP) {
      return OpenInPlace(companion, O_RDWR | O_CREAT, false);
    }
    if (errno == EACCES || errno == EPERM) {
      RefuseCompanion(companion, errno);
    }
    if (errno != ENOENT) {
      Fail("lock", companion, errno);
    }
    fd = OpenAt(place, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0 && errno == EEXIST) {
      continue; // another node made it first
    }
    struct stat guarded {};
    if (fd < 0) {
      const int error = errno;
      if ((error == EACCES || error == EPERM) && !MayWrite(ParentOf(companion)) &&
          ::stat(path.c_str(), &guarded) == 0) {
        return std::nullopt;
      }
      Fail("lock", companion, error);
    }
    Descriptor created(companion, fd);
    if (::fchmod(fd, mode) != 0) { // exactly: the umask may not take the group's right away
      Fail("chmod", companion, errno);
    }
    OwnLike(fd, companion, ::stat(path.c_str(), &guarded) == 0 ? &guarded : nullptr);
    return created;
  }
}

// The process that holds a lock conflicting with a write lock on the file, when the system says:
// an open-file-description lock (the door's own) names none.
int LockHolder(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) {
    return probe.l_type != F_UNLCK && probe.l_pid > 0 ? probe.l_pid : 0;
  }
  probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
#endif
  if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) {
    return probe.l_pid;
  }
  return 0;
}

std::int64_t MonotonicMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool Conflict(int errno_value) {
  return errno_value == EAGAIN || errno_value == EACCES;
}

struct WaitState {
  const Descriptor& file;
  const std::string& lock_file;
  const std::string& name;
  LockWaitGuard& guard;
  std::int64_t start_ms = MonotonicMs();
  std::int64_t next_check_ms = kLockWaitCheckMs;

  // Tells the guard of the wait once it is due; the guard throws to end it.
  void Check() {
    const std::int64_t waited = MonotonicMs() - start_ms;
    if (waited >= next_check_ms) {
      next_check_ms = waited + kLockWaitCheckMs;
      guard.Waiting({name, lock_file, waited, LockHolder(file.fd())});
    }
  }
};

// Breaks a helper's blocking request. It is sent to the helper thread alone, the only thread
// that leaves it unblocked, and its handler does nothing: the rest of the door never sees it.
int BreakSignal() {
  return SIGRTMIN + 2;
}

extern "C" void IgnoreBreak(int /*signal*/) {}

void InstallBreakHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = IgnoreBreak;
    action.sa_flags = 0; // no SA_RESTART: the broken request returns EINTR
    ::sigaction(BreakSignal(), &action, nullptr);
  });
}

// A blocking request for the lock, made by a thread of its own so that the caller may hear the
// guard meanwhile. Ending it before the lock is taken breaks the request; a lock taken all the
// same is let go with the descriptor.
class QueuedRequest {
public:
  explicit QueuedRequest(int fd) : thread_([this, fd] { Request(fd); }) {}
  QueuedRequest(const QueuedRequest&) = delete;
  QueuedRequest& operator=(const QueuedRequest&) = delete;
  ~QueuedRequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    abandoned_ = true;
    while (!done_) {
      ::pthread_kill(thread_.native_handle(), BreakSignal());
      // Again until it ends: a signal that comes just before the request blocks is lost.
      done_changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    lock.unlock();
    thread_.join();
  }

  // Waits until the request ends or the deadline passes; the request's errno (0 when the lock
  // was taken) once it has ended.
  std::optional<int> WaitUntil(std::int64_t deadline_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_changed_.wait_for(
        lock, std::chrono::milliseconds(std::max<std::int64_t>(0, deadline_ms - MonotonicMs())),
        [this] { return done_; });
    return done_ ? std::optional<int>(error_) : std::nullopt;
  }

private:
  void Request(int fd) {
    // Signals meant for the process (a hang-up) go to the door's own threads.
    sigset_t only_break;
    sigfillset(&only_break);
    sigdelset(&only_break, BreakSignal());
    ::pthread_sigmask(SIG_SETMASK, &only_break, nullptr);
    int error = EINTR;
    while (error == EINTR && !Abandoned()) {
      error = RequestLock(fd, F_WRLCK, true);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    done_ = true;
    done_changed_.notify_all();
  }

  bool Abandoned() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_;
  }

  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool abandoned_ = false;
  int error_ = 0;
  std::thread thread_; // last: started once the rest is ready
};

// Without a thread for the request (the system's limit of them reached) the lock is tried again
// in short pauses, longer once the wait is longer than the door's own nodes hold a lock.
void PollForLock(WaitState& wait) {
  constexpr long kFirstPauseUs = 20;
  constexpr long kBusyPauseUs = 1000;
  constexpr long kStuckPauseUs = 20000;
  constexpr std::int64_t kBusyWaitMs = 1000;
  long pause_us = kFirstPauseUs;
  for (;;) {
    ::usleep(static_cast<useconds_t>(pause_us));
    if (LockDescriptor(wait.file.fd(), F_WRLCK, false)) {
      return;
    }
    if (!Conflict(errno)) {
      Fail("lock", wait.lock_file, errno);
    }
    const std::int64_t waited = MonotonicMs() - wait.start_ms;
    pause_us = std::min(pause_us * 2, waited < kBusyWaitMs ? kBusyPauseUs : kStuckPauseUs);
    wait.Check();
  }
}

// Takes the write lock, waiting in the kernel's queue while another process holds it; the guard
// hears of the wait every kLockWaitCheckMs and ends it by throwing. How long it was waited for.
std::int64_t WaitForLock(const Descriptor& file, const std::string& lock_file,
                         const std::string& name, LockWaitGuard& guard) {
  if (LockDescriptor(file.fd(), F_WRLCK, false)) {
    return 0;
  }
  if (!Conflict(errno)) {
    Fail("lock", lock_file, errno);
  }
  WaitState wait{file, lock_file, name, guard};
  InstallBreakHandler();
  std::optional<QueuedRequest> request;
  try {
    request.emplace(file.fd());
  } catch (const std::system_error&) {
    PollForLock(wait);
    return MonotonicMs() - wait.start_ms;
  }
  for (;;) {
    if (const std::optional<int> error = request->WaitUntil(wait.start_ms + wait.next_check_ms)) {
      if (*error != 0) {
        Fail("lock", lock_file, *error);
      }
      return MonotonicMs() - wait.start_ms;
    }
    wait.Check();
  }
}

class LockOnFile final : public FileLock {
public:
  LockOnFile(Descriptor file, std::int64_t waited_ms)
      : file_(std::move(file)), waited_ms_(waited_ms) {}
  // Closing the descriptor releases the lock.
  [[nodiscard]] std::int64_t WaitedMs() const override { return waited_ms_; }

private:
  Descriptor file_;
  std::int64_t waited_ms_;
};

} // namespace

bool MayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::unique_ptr<FileLock> LockCompanionOf(const std::string& path, const std::string& name,
                                          LockWaitGuard& guard) {
  const std::string parent = ParentOf(path);
  const std::string companion =
      (parent == "/" ? "" : parent) + "/." + ascii::Upper(BaseOf(path)) + ".lock";
  std::optional<Descriptor> file = OpenCompanion(companion, path);
  std::string lock_file = companion;
  if (!file) {
    // A folder the door may not write has no room for the companion; its files are rewritten in
    // place there, never replaced, so the file's own inode is stable and carries the lock.
    file.emplace(OpenInPlace(path, O_RDWR, false));
    lock_file = path;
  }
  const std::int64_t waited_ms = WaitForLock(*file, lock_file, name, guard);
  return std::make_unique<LockOnFile>(std::move(*file), waited_ms);
}

} // namespace platform::file_layer
