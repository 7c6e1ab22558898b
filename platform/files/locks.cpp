// Shared-file locks.
//
// Renaming gives a replaced file a new inode, so a lock on the file itself would guard nothing.
// A file's lock is therefore an fcntl write lock on a stable companion file beside it,
// ".<NAME>.lock" (NAME upper-cased, so every spelling of a DOS name meets the same lock). The
// companion files stay in place: removing them would let two nodes lock different inodes. Locks
// are open-file-description locks where the kernel has them, so closing another descriptor of the
// same file (a read inside the locked section) never drops the lock.
#include "platform/files/locks.h"

#include "platform/files/opening.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::file_layer {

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

// A lock companion: opened if it is there, else created O_EXCL|O_NOFOLLOW; at a link, only a
// trusted one is followed.
Descriptor OpenCompanion(const std::string& path) {
  for (;;) {
    int fd = OpenRaw(path, O_RDWR | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
      fd = OpenRaw(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
      if (fd < 0 && errno == EEXIST) {
        continue; // another node made it first
      }
    } else if (fd < 0 && errno == ELOOP) {
      return OpenInPlace(path, O_RDWR | O_CREAT, false);
    }
    if (fd < 0) {
      Fail("lock", path, errno);
    }
    return Descriptor(path, fd);
  }
}

class LockOnFile final : public FileLock {
public:
  LockOnFile(const std::string& path, Descriptor file) : file_(std::move(file)) {
    if (!LockDescriptor(file_.fd(), F_WRLCK, true)) {
      Fail("lock", path, errno);
    }
  }
  // Closing the descriptor releases the lock.

private:
  Descriptor file_;
};

} // namespace

std::unique_ptr<FileLock> LockCompanionOf(const std::string& path) {
  const std::string name = ascii::Upper(BaseOf(path));
  const std::string parent = ParentOf(path);
  const std::string companion = (parent == "/" ? "" : parent) + "/." + name + ".lock";
  try {
    return std::make_unique<LockOnFile>(companion, OpenCompanion(companion));
  } catch (const RuntimeError& error) {
    // A directory the door may not write has no room for the companion; its files are
    // rewritten in place there, so the file's own inode is stable and carries the lock.
    if (error.code() != error_code::kPermissionDenied || InspectLink(companion).is_link ||
        ::access(path.c_str(), W_OK) != 0) {
      throw;
    }
    return std::make_unique<LockOnFile>(path, OpenInPlace(path, O_RDWR, false));
  }
}

} // namespace platform::file_layer
