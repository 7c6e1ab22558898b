// Opening files: descriptors, failures as run-time errors, the walk along a path and the link rule.
//
// Links: a link is followed only when it belongs to the door's own user or to root, so that a
// sysop can still link a bulletin into the BBS's bulletin folder or the door folder into a bigger
// disk, while a neighbour who may write a folder on the way cannot steer the door's reads or
// writes elsewhere. At the last part of a path, a replace puts a plain file in place of any other
// link; an append (the error log) does the same; a read takes it for no file; a record write or a
// lock companion at such a link is refused with run-time error 70. Along the path such a link is
// always refused: the door has no plain folder to put in its place.
#include "platform/files/opening.h"

#include "platform/files/ownership.h"
#include "platform/runtime_error.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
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

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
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
  return {true, TrustedOwner(info.st_uid), info.st_uid};
}

bool TrustedOwner(uid_t owner) {
  return owner == ::geteuid() || owner == 0;
}

namespace {

// Links followed in one walk before it is taken for a loop, as the kernel counts them.
constexpr int kMostLinks = 40;

// A failure on the way to the last part: the path is not found, whatever the system's reason.
[[noreturn]] void FailAlongPath(const std::string& path, int errno_value) {
  const int code = errno_value == ENOENT || errno_value == ENOTDIR
                       ? error_code::kPathNotFound
                       : ErrorCodeFromErrno(errno_value);
  throw RuntimeError(code, 0, "open " + path + ": " + std::strerror(errno_value));
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0666) {
  int fd = -1;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void PushParts(std::deque<std::string>& parts, std::string_view path) {
  std::deque<std::string> front;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") {
      front.emplace_back(part);
    }
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  parts.insert(parts.begin(), front.begin(), front.end());
}

std::string LinkTarget(int folder, const std::string& name, const std::string& path) {
  std::array<char, 4096> target{};
  const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) == target.size()) {
    FailAlongPath(path, n < 0 ? errno : ENAMETOOLONG);
  }
  return {target.data(), static_cast<std::size_t>(n)};
}

Descriptor OpenFolder(const std::string& path, const char* folder) {
  const int fd = OpenRaw(folder, O_PATH | O_DIRECTORY);
  if (fd < 0) {
    FailAlongPath(path, errno);
  }
  return {folder, fd};
}

} // namespace

void RefuseLink(const std::string& path, uid_t owner) {
  throw RuntimeError(error_code::kPermissionDenied, 0,
                     path + " is a link of another user (uid " + std::to_string(owner) +
                         "): not followed");
}

Place Place::Of(const std::string& path, WalkRules rules) {
  Place place(path, OpenFolder(path, path.starts_with('/') ? "/" : "."));
  std::deque<std::string> parts;
  PushParts(parts, path);
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    struct stat info {};
    if (::fstatat(place.folder(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        place.name_ = part; // a file yet to be made
        return place;
      }
      if (errno == ENOENT && rules.make_folders && ++links <= kMostLinks) {
        if (::mkdirat(place.folder(), part.c_str(), 0777) == 0) {
          HandNewFolderToParentsOwner(place.folder(), part);
        } else if (errno != EEXIST) {
          FailAlongPath(path, errno);
        }
        parts.push_front(part); // looked at again now that it is there, by the same rule
        continue;
      }
      FailAlongPath(path, errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (last && !rules.follow_last_link) {
        place.name_ = part;
        if (!TrustedOwner(info.st_uid)) {
          place.foreign_link_owner_ = info.st_uid;
        }
        return place;
      }
      if (!TrustedOwner(info.st_uid)) {
        if (last) {
          place.name_ = part;
          place.foreign_link_owner_ = info.st_uid;
          return place;
        }
        RefuseLink(path + " (at " + part + ")", info.st_uid);
      }
      if (++links > kMostLinks) {
        FailAlongPath(path, ELOOP);
      }
      const std::string target = LinkTarget(place.folder(), part, path);
      if (target.starts_with('/')) {
        place.folder_ = OpenFolder(path, "/");
      }
      PushParts(parts, target);
      if (parts.empty()) {
        place.name_ = "."; // a link to "/"
        return place;
      }
      continue;
    }
    if (last) {
      place.name_ = part;
      return place;
    }
    if (!S_ISDIR(info.st_mode)) {
      FailAlongPath(path, ENOTDIR);
    }
    const int fd = OpenAt(place.folder(), part, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
      if ((errno == ENOTDIR || errno == ELOOP) && ++links <= kMostLinks) {
        parts.push_front(part); // it became a link since it was looked at: look again
        continue;
      }
      FailAlongPath(path, errno);
    }
    place.folder_ = Descriptor(part, fd);
  }
  place.name_ = ".";
  return place;
}

std::optional<Place> PlaceIfFoldersExist(const std::string& path, WalkRules rules) {
  try {
    return Place::Of(path, rules);
  } catch (const RuntimeError& error) {
    if (error.code() == error_code::kPathNotFound) {
      return std::nullopt;
    }
    throw;
  }
}

void SyncFolder(const Place& place) {
  const int fd = OpenAt(place.folder(), ".", O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string KindOfFile(mode_t mode) {
  switch (mode & S_IFMT) {
  case S_IFREG:
    return "a file";
  case S_IFDIR:
    return "a folder";
  case S_IFIFO:
    return "a FIFO";
  case S_IFSOCK:
    return "a socket";
  case S_IFCHR:
    return "a character device";
  case S_IFBLK:
    return "a block device";
  case S_IFLNK:
    return "a link";
  default:
    return "something other than a file";
  }
}

void RefuseNotRegular(const std::string& path, mode_t mode) {
  throw RuntimeError(error_code::kPathFileAccessError, 0,
                     "open " + path + ": " + KindOfFile(mode) +
                         " where a file belongs: not opened");
}

void RefuseSparse(const std::string& path, const struct stat& info) {
  // Far enough from any real file that compression on the disk never looks like holes.
  constexpr std::int64_t kSmallestRefused = std::int64_t{64} << 20;
  constexpr std::int64_t kMostHoleRatio = 16;
  const auto length = static_cast<std::int64_t>(info.st_size);
  const auto stored = static_cast<std::int64_t>(info.st_blocks) * 512;
  if (S_ISREG(info.st_mode) && length >= kSmallestRefused && stored * kMostHoleRatio < length) {
    throw RuntimeError(error_code::kPathFileAccessError, 0,
                       "open " + path + ": " + std::to_string(length) + " bytes long but only " +
                           std::to_string(stored) + " stored (a sparse file): not opened");
  }
}

int OpenAt(const Place& place, int flags, mode_t mode) {
  return OpenAt(place.folder(), place.name(), flags, mode);
}

Descriptor OpenRegular(const Place& place, int flags, mode_t mode) {
  const int fd = OpenAt(place.folder(), place.name(), flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) {
    const int open_errno = errno;
    struct stat info {};
    if (::fstatat(place.folder(), place.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(info.st_mode)) {
        RefuseLink(place.path(), info.st_uid); // appeared since the walk
      }
      if (!S_ISREG(info.st_mode)) {
        RefuseNotRegular(place.path(), info.st_mode); // a FIFO without a reader, a folder
      }
    }
    Fail("open", place.path(), open_errno);
  }
  Descriptor file(place.path(), fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Fail("stat", place.path(), errno);
  }
  if (!S_ISREG(info.st_mode)) {
    RefuseNotRegular(place.path(), info.st_mode);
  }
  RefuseSparse(place.path(), info);
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    Fail("open", place.path(), errno);
  }
  return file;
}

Descriptor OpenForReading(const std::string& path) {
  const Place place = Place::Of(path);
  if (const auto owner = place.foreign_link_owner()) {
    throw RuntimeError(error_code::kFileNotFound, 0,
                       path + " is a link of another user (uid " + std::to_string(*owner) +
                           "): not followed, taken for no file");
  }
  return OpenRegular(place, O_RDONLY);
}

Descriptor OpenInPlace(const std::string& path, int flags, bool replace_foreign_link, mode_t mode) {
  const Place place = Place::Of(path);
  if (const auto owner = place.foreign_link_owner()) {
    if (!replace_foreign_link) {
      RefuseLink(path, *owner);
    }
    ::unlinkat(place.folder(), place.name().c_str(), 0);
    const int fd =
        OpenAt(place.folder(), place.name(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0) {
      return {path, fd};
    }
    if (errno != EEXIST) {
      Fail("open", path, errno);
    }
    // another node made it first
  }
  return OpenRegular(place, flags, mode);
}

} // namespace platform::file_layer
