// Whole-file replacement.
//
// WriteLines and WriteBytes write a temporary file beside the target, flush it to disk and
// rename it over the target, so a reader on another node sees the old or the new file, never
// half of one. PrepareReplace does the slow half (write and flush) and leaves the rename to its
// Commit, so that a caller can hold the file's lock for the rename alone.
//
// Temporary names: ".<name>.<k>.new" for k from 0 to kTemporarySlots - 1, the only names the
// door looks at, so that whatever else a folder holds costs a replace nothing. A writer holds a
// write lock on its temporary file while it lives; one that nobody holds was left by a writer
// that was killed, and the next writer of the file takes it over or removes it. Should every
// name be taken (as many writers of one file at once, or a neighbour's files at the names), a
// writer takes a name of its own, ".<name>.XXXXXX", that no later writer looks at.
//
// A file whose directory the door may not write (but the file itself it may) is rewritten in
// place instead: the new content over the old, then the file cut to its length, then flushed, so
// that it is never empty; a write that fails puts the old content back.
//
// A process of root's (a sysop's tool run with sudo) gives the new file the owner and group of
// the file it replaces, or of the folder for a new file, so that the nodes can still write it.
#include "platform/files/replace.h"

#include "platform/files/locks.h"
#include "platform/files/opening.h"
#include "platform/files/ownership.h"
#include "platform/runtime_error.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {

constexpr int kTemporarySlots = 32;

std::string TemporaryName(const std::string& path, int slot) {
  return ParentOf(path) + "/." + BaseOf(path) + "." + std::to_string(slot) + ".new";
}

// A write lock on a new or left-over temporary file, held until it is closed; false when a live
// writer holds it. A file still named `name` afterwards is the writer's.
bool HoldTemporary(int fd, const std::string& name) {
  if (!LockDescriptor(fd, F_WRLCK, false)) {
    return false;
  }
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A leftover at a temporary name that this writer may take over: a plain file of the door's
// user (for a process of root's, also one it handed to the folder's owner), with no other name
// (a hard link of another file would have that file written).
bool MayTakeOver(const struct stat& info, uid_t folder_owner) {
  const uid_t self = ::geteuid();
  return S_ISREG(info.st_mode) && info.st_nlink == 1 &&
         (info.st_uid == self || (self == 0 && info.st_uid == folder_owner));
}

// The writer's temporary file beside `path`, write-locked, empty; the leftovers of killed
// writers at the other names removed. -1 with errno on failure.
int TakeTemporary(const std::string& path, std::string& temporary) {
  struct stat folder {};
  const uid_t folder_owner = ::stat(ParentOf(path).c_str(), &folder) == 0 ? folder.st_uid : 0;
  int taken = -1;
  int first_free = -1;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    const std::string name = TemporaryName(path, slot);
    const int fd = OpenRaw(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT && first_free < 0) {
        first_free = slot;
      }
      continue; // free, or another user's
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !MayTakeOver(info, folder_owner) || !HoldTemporary(fd, name)) {
      ::close(fd);
      continue; // a live writer's, or not the door's to touch
    }
    if (taken < 0 && ::ftruncate(fd, 0) == 0) {
      taken = fd;
      temporary = name;
      continue;
    }
    ::unlink(name.c_str());
    ::close(fd);
  }
  while (taken < 0 && first_free >= 0) {
    temporary = TemporaryName(path, first_free);
    const int fd = OpenRaw(temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0 && HoldTemporary(fd, temporary)) {
      return fd;
    }
    if (fd >= 0) {
      ::close(fd); // another writer's clean-up took it for a leftover: the next free name
    } else if (errno != EEXIST) {
      return -1;
    }
    first_free = first_free + 1 < kTemporarySlots ? first_free + 1 : -1;
  }
  if (taken >= 0) {
    return taken;
  }
  // Every name taken: one of this writer's own.
  temporary = ParentOf(path) + "/." + BaseOf(path) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 && !LockDescriptor(fd, F_WRLCK, false)) {
    const int err = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    errno = err;
    return -1;
  }
  return fd;
}

void SyncDirectory(const std::string& directory) {
  const int dir_fd = OpenRaw(directory, O_RDONLY | O_DIRECTORY);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The new content in its temporary file, flushed; Commit renames it over the target. The
// directory entry is flushed once the rename is done and the caller has let the file's lock go.
class RenameIntoPlace final : public Replacement {
public:
  RenameIntoPlace(std::string path, std::string temporary, int fd, Flush flush)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd), flush_(flush) {}
  RenameIntoPlace(const RenameIntoPlace&) = delete;
  RenameIntoPlace& operator=(const RenameIntoPlace&) = delete;
  ~RenameIntoPlace() override {
    if (!committed_) {
      ::unlink(temporary_.c_str());
    }
    ::close(fd_);
    if (committed_ && flush_ == Flush::kYes) {
      SyncDirectory(ParentOf(path_));
    }
  }
  void Commit() override {
    if (committed_) {
      return;
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      Fail("rename", path_, errno);
    }
    committed_ = true;
  }

private:
  std::string path_;
  std::string temporary_;
  int fd_;
  Flush flush_;
  bool committed_ = false;
};

// The BBS let the door write the file but not its directory: the file is rewritten in place at
// Commit, without a temporary file. It is never cut before the new content is in: a node killed
// meanwhile leaves the old content under the new, never an empty file.
class RewriteInPlace final : public Replacement {
public:
  RewriteInPlace(std::string path, std::string_view bytes)
      : path_(std::move(path)), bytes_(bytes) {}
  void Commit() override {
    Descriptor file = OpenInPlace(path_, O_RDWR, false);
    const std::string old = ReadWhole(file);
    try {
      WriteAll(file.fd(), bytes_, path_, 0);
    } catch (const RuntimeError&) {
      // A full disk: the old content fits where it was.
      if (::pwrite(file.fd(), old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()) &&
          ::ftruncate(file.fd(), static_cast<off_t>(old.size())) == 0) {
        // Put back; the write's own error is the one to report.
      }
      throw;
    }
    if (::ftruncate(file.fd(), static_cast<off_t>(bytes_.size())) != 0) {
      Fail("truncate", path_, errno);
    }
    if (::fsync(file.fd()) != 0) {
      Fail("sync", path_, errno);
    }
    file.Close();
  }

private:
  std::string ReadWhole(const Descriptor& file) const {
    std::string content;
    std::array<char, 65536> chunk{};
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(file.fd(), chunk.data(), chunk.size(), at);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        Fail("read", path_, errno);
      }
      if (n == 0) {
        return content;
      }
      content.append(chunk.data(), static_cast<std::size_t>(n));
      at += n;
    }
  }

  std::string path_;
  std::string bytes_;
};

} // namespace

std::unique_ptr<Replacement> PrepareReplacement(std::string path, std::string_view bytes,
                                                Flush flush) {
  const LinkAt link = InspectLink(path);
  if (link.trusted) {
    // Keep a trusted link (a bulletin linked into the BBS's folder): replace the file it names.
    std::array<char, PATH_MAX> target{};
    if (::realpath(path.c_str(), target.data()) != nullptr) {
      path = target.data();
    }
  }
  // Any other link is itself replaced by the rename: what it points to is never touched.
  struct stat info {};
  const bool existed = !(link.is_link && !link.trusted) && ::stat(path.c_str(), &info) == 0;
  if (existed && !MayWrite(ParentOf(path)) && MayWrite(path)) {
    return std::make_unique<RewriteInPlace>(path, bytes);
  }
  std::string temporary;
  const int fd = TakeTemporary(path, temporary);
  if (fd < 0) {
    Fail("create", temporary, errno);
  }
  auto replacement = std::make_unique<RenameIntoPlace>(path, temporary, fd, flush);
  if (::fchmod(fd, existed ? (info.st_mode & 07777) : NewFileMode()) != 0) {
    Fail("chmod", temporary, errno);
  }
  OwnLike(fd, path, existed ? &info : nullptr);
  WriteAll(fd, bytes, temporary);
  if (flush == Flush::kYes && ::fsync(fd) != 0) {
    Fail("sync", temporary, errno);
  }
  return replacement;
}

} // namespace platform::file_layer

namespace platform {

std::unique_ptr<Replacement> FileSystem::PrepareReplace(std::string_view dos_path,
                                                        std::string_view bytes) {
  class WriteAtCommit final : public Replacement {
  public:
    WriteAtCommit(FileSystem& files, std::string_view path, std::string_view bytes)
        : files_(files), path_(path), bytes_(bytes) {}
    void Commit() override { files_.WriteBytes(path_, bytes_); }

  private:
    FileSystem& files_;
    std::string path_;
    std::string bytes_;
  };
  return std::make_unique<WriteAtCommit>(*this, dos_path, bytes);
}

bool ReplaceWhenUnchanged(
    FileSystem& files, std::string_view dos_path, const std::function<std::string()>& read,
    const std::function<std::optional<std::string>(const std::string& current)>& change) {
  constexpr int kOptimisticRounds = 2;
  for (int round = 1; round <= kOptimisticRounds; ++round) {
    std::string before;
    {
      const auto lock = files.Lock(dos_path);
      before = read();
    }
    const std::optional<std::string> after = change(before);
    if (!after) {
      return false;
    }
    // Declared before the lock, so that the directory flush of its end waits for nobody.
    const std::unique_ptr<Replacement> replacement = files.PrepareReplace(dos_path, *after);
    const auto lock = files.Lock(dos_path);
    if (read() == before) {
      replacement->Commit();
      return true;
    }
  }
  // Lost every round to busier nodes: this time the whole step holds the lock.
  std::unique_ptr<Replacement> replacement;
  const auto lock = files.Lock(dos_path);
  const std::optional<std::string> after = change(read());
  if (!after) {
    return false;
  }
  replacement = files.PrepareReplace(dos_path, *after);
  replacement->Commit();
  return true;
}

} // namespace platform
