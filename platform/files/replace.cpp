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
// Every name is taken in the folder the walk along the path found (every part of it by the link
// rule), held open from the first look to the rename, so that nothing on the way can be swapped
// for a link meanwhile.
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
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {

constexpr int kTemporarySlots = 32;

std::string TemporaryName(const Place& place, int slot) {
  return "." + place.name() + "." + std::to_string(slot) + ".new";
}

// A write lock on a new or left-over temporary file, held until it is closed; false when a live
// writer holds it. A file still named `name` afterwards is the writer's.
bool HoldTemporary(int fd, const Place& place, const std::string& name) {
  if (!LockDescriptor(fd, F_WRLCK, false)) {
    return false;
  }
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 &&
         ::fstatat(place.folder(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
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

int OpenTemporary(const Place& place, const std::string& name, int flags, mode_t mode = 0600) {
  int fd = -1;
  do {
    fd = ::openat(place.folder(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Six letters and digits for a temporary name of a writer's own.
std::string RandomSuffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    // No entropy source: the time and pid still give a name O_EXCL can try.
    const auto seed = static_cast<unsigned long>(::time(nullptr)) ^
                      (static_cast<unsigned long>(::getpid()) << 16) ^
                      reinterpret_cast<std::uintptr_t>(&random);
    for (std::size_t i = 0; i < random.size(); ++i) {
      random[i] = static_cast<unsigned char>(seed >> (i * 7));
    }
  }
  std::string suffix;
  for (const unsigned char byte : random) {
    suffix += kLetters[byte % kLetters.size()];
  }
  return suffix;
}

// The writer's temporary file beside the place's file, write-locked, empty; the leftovers of
// killed writers at the other names removed. `temporary` gets its name in the place's folder. -1
// with errno on failure.
int TakeTemporary(const Place& place, std::string& temporary) {
  struct stat folder {};
  const uid_t folder_owner = ::fstat(place.folder(), &folder) == 0 ? folder.st_uid : 0;
  int taken = -1;
  int first_free = -1;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    const std::string name = TemporaryName(place, slot);
    const int fd = OpenTemporary(place, name, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT && first_free < 0) {
        first_free = slot;
      }
      continue; // free, or another user's
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !MayTakeOver(info, folder_owner) ||
        !HoldTemporary(fd, place, name)) {
      ::close(fd);
      continue; // a live writer's, or not the door's to touch
    }
    if (taken < 0 && ::ftruncate(fd, 0) == 0) {
      taken = fd;
      temporary = name;
      continue;
    }
    ::unlinkat(place.folder(), name.c_str(), 0);
    ::close(fd);
  }
  while (taken < 0 && first_free >= 0) {
    temporary = TemporaryName(place, first_free);
    const int fd = OpenTemporary(place, temporary, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0 && HoldTemporary(fd, place, temporary)) {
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
  for (int tries = 0;; ++tries) {
    temporary = "." + place.name() + "." + RandomSuffix();
    const int fd = OpenTemporary(place, temporary, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST && tries < 100) {
      continue;
    }
    if (fd >= 0 && !LockDescriptor(fd, F_WRLCK, false)) {
      const int err = errno;
      ::close(fd);
      ::unlinkat(place.folder(), temporary.c_str(), 0);
      errno = err;
      return -1;
    }
    return fd;
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The new content in its temporary file, flushed; Commit renames it over the target in the folder
// the walk found (an unflushed one swaps it with the target). The folder entry is flushed once the
// rename is done and the caller has let the file's lock go.
class RenameIntoPlace final : public Replacement {
public:
  RenameIntoPlace(Place place, std::string temporary, int fd, Flush flush)
      : place_(std::move(place)), temporary_(std::move(temporary)), fd_(fd), flush_(flush) {}
  RenameIntoPlace(const RenameIntoPlace&) = delete;
  RenameIntoPlace& operator=(const RenameIntoPlace&) = delete;
  ~RenameIntoPlace() override {
    if (!committed_) {
      ::unlinkat(place_.folder(), temporary_.c_str(), 0);
    }
    ::close(fd_);
    if (committed_ && flush_ == Flush::kYes) {
      SyncFolder(place_);
    }
  }
  void Commit() override {
    if (committed_) {
      return;
    }
    if ((flush_ == Flush::kNo && SwapIntoPlace()) ||
        ::renameat(place_.folder(), temporary_.c_str(), place_.folder(), place_.name().c_str()) ==
            0) {
      committed_ = true;
      return;
    }
    Fail("rename", place_.path(), errno);
  }

private:
  // A rename over an existing file makes ext4 (and btrfs) write the new file's data out first,
  // their guard for programs that replace a file without a flush: under a busy disk that wait is
  // nearly all of the replacement's cost. A file that needs no flush is swapped with the old one
  // instead (the reader still sees the old or the new file whole), and the old content, now at
  // the temporary name, removed. It is held locked until then, so that no other writer takes it
  // for a killed writer's temporary file and writes into a file a reader may still have open.
  // False when there is no old file to swap with (or not one of the door's to write), another
  // writer holds it, or the file system cannot swap: a plain rename does it then.
  bool SwapIntoPlace() {
    struct stat info {};
    if (::fstatat(place_.folder(), place_.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      return false; // nothing yet, or nothing to open: a FIFO, a device, another user's link
    }
    int old = -1;
    do {
      old = ::openat(place_.folder(), place_.name().c_str(),
                     O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (old < 0 && errno == EINTR);
    if (old < 0) {
      return false;
    }
    const bool swapped = ::fstat(old, &info) == 0 && S_ISREG(info.st_mode) &&
                         LockDescriptor(old, F_WRLCK, false) &&
                         ::renameat2(place_.folder(), temporary_.c_str(), place_.folder(),
                                     place_.name().c_str(), RENAME_EXCHANGE) == 0;
    if (swapped) {
      ::unlinkat(place_.folder(), temporary_.c_str(), 0);
    }
    ::close(old);
    return swapped;
  }

  Place place_;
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

std::unique_ptr<Replacement> PrepareReplacement(const std::string& path, std::string_view bytes,
                                                std::optional<mode_t> most, Flush flush) {
  // A trusted link is followed (a bulletin linked into the BBS's folder): the file it names is
  // replaced. Another user's link is itself replaced by the rename: what it points to is never
  // touched, nor is its mode taken.
  Place place = Place::Of(path);
  struct stat info {};
  bool existed = false;
  if (!place.foreign_link_owner() &&
      ::fstatat(place.folder(), place.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(info.st_mode)) {
      RefuseNotRegular(path, info.st_mode);
    }
    existed = true;
  }
  if (existed && ::faccessat(place.folder(), ".", W_OK, AT_EACCESS) != 0 &&
      ::faccessat(place.folder(), place.name().c_str(), W_OK, AT_EACCESS) == 0) {
    return std::make_unique<RewriteInPlace>(path, bytes);
  }
  std::string temporary;
  const int fd = TakeTemporary(place, temporary);
  if (fd < 0) {
    Fail("create", ParentOf(path) + "/" + temporary, errno);
  }
  // The new file keeps the permissions of the one it replaces and never more: no set-id bits.
  const mode_t limit = most.value_or(0777) & 0777;
  const mode_t mode = existed ? (info.st_mode & limit) : most ? limit : NewFileMode();
  auto replacement = std::make_unique<RenameIntoPlace>(std::move(place), temporary, fd, flush);
  if (::fchmod(fd, mode) != 0) {
    Fail("chmod", path, errno);
  }
  OwnLike(fd, path, existed ? &info : nullptr);
  WriteAll(fd, bytes, path);
  if (flush == Flush::kYes && ::fsync(fd) != 0) {
    Fail("sync", path, errno);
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
  // The whole step under the lock held: the new content of the file as it is now, in place.
  const auto whole_step = [&](std::unique_ptr<Replacement>& replacement) {
    const std::optional<std::string> after = change(read());
    if (!after) {
      return false;
    }
    replacement = files.PrepareReplace(dos_path, *after);
    replacement->Commit();
    return true;
  };
  constexpr int kOptimisticRounds = 2;
  // Longer than a node holds the lock for a step: others queue for it.
  constexpr std::int64_t kQueuedWaitMs = 50;
  for (int round = 1;; ++round) {
    // Declared before the lock, so that the directory flush of its end waits for nobody.
    std::unique_ptr<Replacement> replacement;
    std::string before;
    {
      const auto lock = files.Lock(dos_path);
      if (lock->WaitedMs() >= kQueuedWaitMs) {
        // A busy file: the nodes queued for the lock would change it before this round ended.
        return whole_step(replacement);
      }
      before = read();
    }
    const std::optional<std::string> after = change(before);
    if (!after) {
      return false;
    }
    replacement = files.PrepareReplace(dos_path, *after);
    const auto lock = files.Lock(dos_path);
    if (read() == before) {
      replacement->Commit();
      return true;
    }
    if (round == kOptimisticRounds) {
      // Lost every round to busier nodes: the whole step now holds the lock it has, rather than
      // queue for it once more behind them.
      return whole_step(replacement);
    }
  }
}

} // namespace platform
