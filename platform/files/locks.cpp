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
// No wait is blind: the lock is tried again in short pauses, and every little while the wait is
// reported to the file system's guard with the holder's process id when the system says, so that
// a lock that is never let go ends like any other stuck step.
#include "platform/files/locks.h"

#include "platform/files/lock_wait.h"
#include "platform/files/opening.h"
#include "platform/files/ownership.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {
// The pauses between two tries of a held lock: short while the wait is as short as the door's
// own nodes hold a lock (a few milliseconds), longer once it is not.
constexpr long kFirstPauseUs = 20;
constexpr long kBusyPauseUs = 1000;
constexpr long kStuckPauseUs = 20000;
constexpr std::int64_t kBusyWaitMs = 1000;
} // namespace

bool LockDescriptor(int fd, short type, bool wait) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = 0;
#ifdef F_OFD_SETLKW
  int command = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
  int command = wait ? F_SETLKW : F_SETLK;
#endif
  for (;;) {
    if (::fcntl(fd, command, &request) == 0) {
      return true;
    }
#ifdef F_OFD_SETLKW
    if (errno == EINVAL && (command == F_OFD_SETLKW || command == F_OFD_SETLK)) {
      command = wait ? F_SETLKW : F_SETLK; // an old kernel: process-wide locks still serve
      continue;
    }
#endif
    if (errno != EINTR) {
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

// Takes the write lock, trying again in short pauses while another process holds it; the guard
// hears of the wait every kLockWaitCheckMs and ends it by throwing.
void WaitForLock(const Descriptor& file, const std::string& lock_file, const std::string& name,
                 LockWaitGuard& guard) {
  if (LockDescriptor(file.fd(), F_WRLCK, false)) {
    return;
  }
  if (!Conflict(errno)) {
    Fail("lock", lock_file, errno);
  }
  const std::int64_t start = MonotonicMs();
  std::int64_t next_check = kLockWaitCheckMs;
  long pause_us = kFirstPauseUs;
  for (;;) {
    ::usleep(static_cast<useconds_t>(pause_us));
    if (LockDescriptor(file.fd(), F_WRLCK, false)) {
      return;
    }
    if (!Conflict(errno)) {
      Fail("lock", lock_file, errno);
    }
    const std::int64_t waited = MonotonicMs() - start;
    pause_us = std::min(pause_us * 2, waited < kBusyWaitMs ? kBusyPauseUs : kStuckPauseUs);
    if (waited >= next_check) {
      next_check = waited + kLockWaitCheckMs;
      guard.Waiting({name, lock_file, waited, LockHolder(file.fd())});
    }
  }
}

class LockOnFile final : public FileLock {
public:
  explicit LockOnFile(Descriptor file) : file_(std::move(file)) {}
  // Closing the descriptor releases the lock.

private:
  Descriptor file_;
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
  WaitForLock(*file, lock_file, name, guard);
  return std::make_unique<LockOnFile>(std::move(*file));
}

} // namespace platform::file_layer
