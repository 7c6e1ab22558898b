// Opening files: descriptors, failures as run-time errors and the link rule.
//
// Links: at a path the door writes, a link is followed only when it belongs to the door's own user
// or to root (the rule of Linux's protected_symlinks), so that a sysop can still link a bulletin
// into the BBS's bulletin folder while a neighbour who may write the door's folder cannot steer
// the door's writes elsewhere. A replace puts a plain file in place of any other link; an append
// (the error log) does the same; a record write or a lock companion at such a link is refused with
// run-time error 70. New lock companions and temporary files are created O_EXCL|O_NOFOLLOW.
#include "platform/files/opening.h"

#include "platform/runtime_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Fail(const char* operation, const std::string& path, int errno_value) {
  int code = ErrorCodeFromErrno(errno_value);
  if (code == error_code::kFileNotFound && !IsDirectory(ParentOf(path))) {
    code = error_code::kPathNotFound;
  }
  throw RuntimeError(code, 0,
                     std::string(operation) + " " + path + ": " + std::strerror(errno_value));
}

int OpenRaw(const std::string& path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Descriptor::Descriptor(const std::string& path, int flags, const char* operation, mode_t mode)
    : path_(path), fd_(OpenRaw(path, flags, mode)) {
  if (fd_ < 0) {
    Fail(operation, path, errno);
  }
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void Descriptor::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    Fail("close", path_, errno);
  }
}

void WriteAll(int fd, std::string_view bytes, const std::string& path, std::int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = offset < 0
                          ? ::write(fd, bytes.data() + done, bytes.size() - done)
                          : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

LinkAt InspectLink(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return {};
  }
  return {true, info.st_uid == ::geteuid() || info.st_uid == 0, info.st_uid};
}

namespace {

[[noreturn]] void RefuseLink(const std::string& path, uid_t owner) {
  throw RuntimeError(error_code::kPermissionDenied, 0,
                     path + " is a link of another user (uid " + std::to_string(owner) +
                         "): not followed");
}

} // namespace

Descriptor OpenInPlace(const std::string& path, int flags, bool replace_foreign_link) {
  int fd = OpenRaw(path, flags | O_NOFOLLOW);
  // A link of another user in a sticky folder refuses an open that may create with EACCES, not
  // ELOOP: it is the same link all the same.
  if (fd < 0 && (errno == ELOOP || errno == EACCES)) {
    const int open_error = errno;
    const LinkAt link = InspectLink(path);
    if (!link.is_link) {
      errno = open_error;
    } else if (link.trusted) {
      fd = OpenRaw(path, flags);
    } else if (!replace_foreign_link) {
      RefuseLink(path, link.owner);
    } else {
      ::unlink(path.c_str());
      fd = OpenRaw(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW);
      if (fd < 0 && errno == EEXIST) {
        fd = OpenRaw(path, flags | O_NOFOLLOW); // another node made it first
      }
    }
  }
  if (fd < 0) {
    Fail("open", path, errno);
  }
  return Descriptor(path, fd);
}

} // namespace platform::file_layer
