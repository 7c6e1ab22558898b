// Whole-file replacement.
//
// WriteLines and WriteBytes write a temporary file ".<name>.XXXXXX" beside the target, flush it to
// disk and rename it over the target, so a reader on another node sees the old or the new file,
// never half of one. PrepareReplace does the slow half (write and flush) and leaves the rename to
// its Commit, so that a caller can hold the file's lock for the rename alone. A writer keeps a
// lock on its temporary file while it lives; the next writer of the file removes any temporary
// file of it that nobody holds (left by a writer that was killed). A file whose directory the door
// may not write (but the file itself it may) is rewritten in place instead.
#include "platform/files/replace.h"

#include "platform/files/locks.h"
#include "platform/files/opening.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::file_layer {

namespace {

bool IsTemporarySuffix(std::string_view suffix) {
  return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// Removes the temporary files of `path` (".<name>.XXXXXX" beside it) that no live writer holds:
// a writer killed between creating one and renaming it leaves it behind. A writer holds a write
// lock on its own from before it writes a byte; a leftover takes the read lock that tells so.
void RemoveDeadWritersTemporaries(const std::string& path) {
  const std::string directory = ParentOf(path);
  const std::string prefix = "." + BaseOf(path) + ".";
  std::vector<std::string> candidates;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name.starts_with(prefix) && IsTemporarySuffix(name.substr(prefix.size()))) {
        candidates.emplace_back(name);
      }
    }
    ::closedir(dir);
  }
  for (const std::string& name : candidates) {
    const std::string temporary = directory + "/" + name;
    const int fd = OpenRaw(temporary, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      continue; // gone meanwhile, or another user's
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        LockDescriptor(fd, F_RDLCK, false) && ::lstat(temporary.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlink(temporary.c_str());
    }
    ::close(fd);
  }
}

// A new temporary file beside `path`, created O_EXCL|O_NOFOLLOW and write-locked until it is
// closed. -1 with errno on failure.
int CreateTemporary(const std::string& path, std::string& temporary) {
  for (;;) {
    temporary = ParentOf(path) + "/." + BaseOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      return -1;
    }
    if (!LockDescriptor(fd, F_WRLCK, true)) {
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = err;
      return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_nlink > 0) {
      return fd;
    }
    // Another writer's clean-up took it for a leftover in the moment before the lock: again.
    ::close(fd);
  }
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
  RenameIntoPlace(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}
  RenameIntoPlace(const RenameIntoPlace&) = delete;
  RenameIntoPlace& operator=(const RenameIntoPlace&) = delete;
  ~RenameIntoPlace() override {
    if (!committed_) {
      ::unlink(temporary_.c_str());
    }
    ::close(fd_);
    if (committed_) {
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
  bool committed_ = false;
};

// The BBS let the door write the file but not its directory: the file is rewritten in place at
// Commit, without a temporary file.
class RewriteInPlace final : public Replacement {
public:
  RewriteInPlace(std::string path, std::string_view bytes)
      : path_(std::move(path)), bytes_(bytes) {}
  void Commit() override {
    Descriptor file = OpenInPlace(path_, O_WRONLY | O_TRUNC, false);
    WriteAll(file.fd(), bytes_, path_);
    if (::fsync(file.fd()) != 0) {
      Fail("sync", path_, errno);
    }
    file.Close();
  }

private:
  std::string path_;
  std::string bytes_;
};

} // namespace

std::unique_ptr<Replacement> PrepareReplacement(std::string path, std::string_view bytes) {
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
  RemoveDeadWritersTemporaries(path);
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) {
    if (existed && (errno == EACCES || errno == EPERM)) {
      return std::make_unique<RewriteInPlace>(path, bytes);
    }
    Fail("create", temporary, errno);
  }
  auto replacement = std::make_unique<RenameIntoPlace>(path, temporary, fd);
  if (::fchmod(fd, existed ? (info.st_mode & 07777) : NewFileMode()) != 0) {
    Fail("chmod", temporary, errno);
  }
  WriteAll(fd, bytes, temporary);
  if (::fsync(fd) != 0) {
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
