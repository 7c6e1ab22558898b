// The DOS file layer on a Linux file system.
//
// Path mapping: "\" is read as "/"; "X:" at the start is replaced by the directory named in
// RACELOT_DRIVE_X; any other relative path is taken from the current directory. Each component that
// does not exist exactly is matched without regard to (ASCII) letter case against the entries of
// its directory; from the first component that matches nothing, the rest of the path is kept as
// given, so new files get the name as written.
//
// Replacing: WriteLines and WriteBytes write a temporary file ".<name>.XXXXXX" beside the target,
// flush it to disk and rename it over the target, so a reader on another node sees the old or the
// new file, never half of one. PrepareReplace does the slow half (write and flush) and leaves the
// rename to its Commit, so that a caller can hold the file's lock for the rename alone. A writer
// keeps a lock on its temporary file while it lives; the next writer of the file removes any
// temporary file of it that nobody holds (left by a writer that was killed). WriteAt and Append
// change the file in place. A file whose directory the door may not write (but the file itself it
// may) is rewritten in place instead.
//
// Links: at a path the door writes, a link is followed only when it belongs to the door's own user
// or to root (the rule of Linux's protected_symlinks), so that a sysop can still link a bulletin
// into the BBS's bulletin folder while a neighbour who may write the door's folder cannot steer
// the door's writes elsewhere. A replace puts a plain file in place of any other link; an append
// (the error log) does the same; a record write or a lock companion at such a link is refused with
// run-time error 70. New lock companions and temporary files are created O_EXCL|O_NOFOLLOW.
//
// Locking: renaming gives a replaced file a new inode, so a lock on the file itself would guard
// nothing. Lock(path) therefore takes an fcntl write lock on a stable companion file beside it,
// ".<NAME>.lock" (NAME upper-cased, so every spelling of a DOS name meets the same lock). The
// companion files stay in place: removing them would let two nodes lock different inodes. Locks
// are open-file-description locks where the kernel has them, so closing another descriptor of the
// same file (a read inside the locked section) never drops the lock.
#include "platform/files/files.h"

#include "platform/environment.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string TextInput::ReadLine() {
  if (AtEnd()) {
    throw RuntimeError(error_code::kInputPastEnd, 0, "input past end");
  }
  return lines_[next_++];
}

namespace {

constexpr char kCtrlZ = '\x1a';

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

// Every failed system call ends here. A missing file in a missing directory is "path not found"
// rather than "file not found", as DOS reports it.
[[noreturn]] void Fail(const char* operation, const std::string& path, int errno_value) {
  int code = ErrorCodeFromErrno(errno_value);
  if (code == error_code::kFileNotFound && !IsDirectory(ParentOf(path))) {
    code = error_code::kPathNotFound;
  }
  throw RuntimeError(code, 0,
                     std::string(operation) + " " + path + ": " + std::strerror(errno_value));
}

// open(2), again when a signal interrupts it; -1 with errno on failure.
int OpenRaw(const std::string& path, int flags, mode_t mode = 0666) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class Descriptor {
public:
  Descriptor(const std::string& path, int flags, const char* operation, mode_t mode = 0666)
      : path_(path), fd_(OpenRaw(path, flags, mode)) {
    if (fd_ < 0) {
      Fail(operation, path, errno);
    }
  }
  // Takes over an open descriptor.
  Descriptor(const std::string& path, int fd) : path_(path), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int fd() const { return fd_; }
  // Closes and reports a late write error (NFS, full disk) as the failure it is.
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      Fail("close", path_, errno);
    }
  }

private:
  std::string path_;
  int fd_ = -1;
};

void WriteAll(int fd, std::string_view bytes, const std::string& path, std::int64_t offset = -1) {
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

// Writes in place, and when the write fails (a full disk) takes back what it added past the old
// end, so that a record or a line is in the file whole or not at all.
void WriteWhole(const Descriptor& file, std::string_view bytes, const std::string& path,
                std::int64_t offset = -1) {
  struct stat before {};
  const bool sized = ::fstat(file.fd(), &before) == 0;
  try {
    WriteAll(file.fd(), bytes, path, offset);
  } catch (const RuntimeError&) {
    if (sized && ::ftruncate(file.fd(), before.st_size) != 0) {
      // The write's own error is the one to report.
    }
    throw;
  }
}

// Reads straight into the string, sized from the file's length (one byte more, so that the end
// shows without growing), so that neither a copy nor a buffer on the stack costs memory.
std::string ReadAll(const std::string& path) {
  Descriptor file(path, O_RDONLY, "open");
  struct stat info {};
  const bool sized = ::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode);
  std::string content(sized ? static_cast<std::size_t>(info.st_size) + 1 : 4096, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      content.resize(content.size() * 2); // the file grew while it was read
    }
    const ssize_t n = ::read(file.fd(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("read", path, errno);
    }
    if (n == 0) {
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return content;
}

// Lines of a DOS or Unix text file. Ctrl-Z is the end of the text, as DOS reads it.
std::vector<std::string> SplitLines(std::string_view text) {
  if (const auto eof = text.find(kCtrlZ); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return lines;
}

// An fcntl lock over the whole file: open-file-description locks where the kernel has them, so
// that only closing this descriptor releases it. False when `wait` is off and someone holds a
// conflicting lock; other failures leave errno set and return false too.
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

// What stands at a path the door writes: a link of the door's own user or of root may be
// followed, any other never.
struct LinkAt {
  bool is_link = false;
  bool trusted = false;
  uid_t owner = 0;
};

LinkAt InspectLink(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return {};
  }
  return {true, info.st_uid == ::geteuid() || info.st_uid == 0, info.st_uid};
}

[[noreturn]] void RefuseLink(const std::string& path, uid_t owner) {
  throw RuntimeError(error_code::kPermissionDenied, 0,
                     path + " is a link of another user (uid " + std::to_string(owner) +
                         "): not followed");
}

// Opens a file to change in place, by the link rule: a trusted link is followed; in place of any
// other a plain new file is made when `replace_foreign_link` (the error log), else it is refused.
Descriptor OpenInPlace(const std::string& path, int flags, bool replace_foreign_link) {
  int fd = OpenRaw(path, flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    const LinkAt link = InspectLink(path);
    if (!link.is_link) {
      errno = ELOOP;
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

bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The entry of the directory whose name equals the wanted one without regard to case; the
// alphabetically first when several do, so that every node picks the same one.
std::string FindIgnoringCase(const std::string& directory, const std::string& wanted) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    return {};
  }
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (SameLettersIgnoringCase(name, wanted) && (found.empty() || name < found)) {
      found = name;
    }
  }
  ::closedir(dir);
  return found;
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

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

class DosFileSystem final : public FileSystem {
public:
  // The drive settings are read on every use, so a setting made after start-up counts.
  DosFileSystem(const Environment& environment, std::string root)
      : environment_(environment), root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') {
      root_.pop_back();
    }
  }

  std::string Resolve(std::string_view dos_path) override {
    std::string path(dos_path);
    for (char& c : path) {
      if (c == '\\') {
        c = '/';
      }
    }
    std::string resolved;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
      const char letter = ascii::Upper(path[0]);
      const std::string root = environment_.Get(std::string("RACELOT_DRIVE_") + letter);
      if (root.empty()) {
        throw RuntimeError(error_code::kPathNotFound, 0,
                           std::string("drive ") + letter + ": is not mapped (set RACELOT_DRIVE_" +
                               letter + " to a directory) for " + path);
      }
      resolved = root;
      while (resolved.size() > 1 && resolved.back() == '/') {
        resolved.pop_back();
      }
      rest.remove_prefix(2);
    } else if (!path.empty() && path[0] == '/') {
      resolved = "/";
    } else {
      resolved = root_;
    }
    bool matching = true;
    while (!rest.empty()) {
      const auto slash = rest.find('/');
      const std::string component(rest.substr(0, slash));
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (component.empty()) {
        continue;
      }
      const std::string base = resolved.empty() ? std::string(".") : resolved;
      const std::string joined = base == "/" ? "/" + component : base + "/" + component;
      std::string name = component;
      if (matching && component != "." && component != ".." && !EntryExists(joined)) {
        name = FindIgnoringCase(base, component);
        if (name.empty()) {
          name = component;
          matching = false;
        }
      }
      if (resolved.empty()) {
        resolved = name;
      } else if (resolved == "/") {
        resolved += name;
      } else {
        resolved += "/" + name;
      }
    }
    if (resolved.empty()) {
      resolved = ".";
    }
    return resolved;
  }

  bool Exists(std::string_view dos_path) override {
    try {
      const std::string path = Resolve(dos_path);
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        return false;
      }
      struct stat info {};
      const bool regular = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
      ::close(fd);
      return regular;
    } catch (...) {
      return false;
    }
  }

  std::vector<std::string> ReadLines(std::string_view dos_path) override {
    return SplitLines(ReadBytes(dos_path));
  }

  std::unique_ptr<TextInput> OpenText(std::string_view dos_path) override {
    return std::make_unique<TextInput>(ReadLines(dos_path));
  }

  void WriteLines(std::string_view dos_path, const std::vector<std::string>& lines) override {
    std::string text;
    for (const auto& line : lines) {
      text += line;
      text += "\r\n";
    }
    WriteBytes(dos_path, text);
  }

  std::string ReadBytes(std::string_view dos_path) override {
    const std::string path = Resolve(dos_path);
    if (IsDirectory(path)) {
      throw RuntimeError(error_code::kPathFileAccessError, 0, "open " + path + ": a directory");
    }
    return ReadAll(path);
  }

  std::string ReadAt(std::string_view dos_path, std::int64_t offset, std::size_t length) override {
    const std::string path = Resolve(dos_path);
    if (IsDirectory(path)) {
      throw RuntimeError(error_code::kPathFileAccessError, 0, "open " + path + ": a directory");
    }
    Descriptor file(path, O_RDONLY, "open");
    std::string content(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(file.fd(), content.data() + done, length - done,
                                static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) {
          continue;
        }
        Fail("read", path, errno);
      }
      if (n == 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
  }

  void WriteBytes(std::string_view dos_path, std::string_view bytes) override {
    PrepareReplace(dos_path, bytes)->Commit();
  }

  std::unique_ptr<Replacement> PrepareReplace(std::string_view dos_path,
                                              std::string_view bytes) override {
    return PrepareReplacement(Resolve(dos_path), bytes);
  }

  void WriteAt(std::string_view dos_path, std::int64_t offset, std::string_view bytes) override {
    const std::string path = Resolve(dos_path);
    if (offset < 0) {
      throw RuntimeError(error_code::kBadRecordNumber, 0, "write before the start of " + path);
    }
    Descriptor file = OpenInPlace(path, O_WRONLY | O_CREAT, false);
    WriteWhole(file, bytes, path, offset);
    file.Close();
  }

  void Append(std::string_view dos_path, std::string_view bytes) override {
    const std::string path = Resolve(dos_path);
    Descriptor file = OpenInPlace(path, O_WRONLY | O_CREAT | O_APPEND, true);
    WriteWhole(file, bytes, path);
    file.Close();
  }

  std::int64_t Size(std::string_view dos_path) override {
    const std::string path = Resolve(dos_path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        return -1;
      }
      Fail("stat", path, errno);
    }
    return static_cast<std::int64_t>(info.st_size);
  }

  std::unique_ptr<FileLock> Lock(std::string_view dos_path) override {
    const std::string path = Resolve(dos_path);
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

private:
  const Environment& environment_;
  // The folder relative paths are taken from; empty for the current directory.
  std::string root_;
};

} // namespace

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

std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment& environment,
                                              std::string_view root) {
  return std::make_unique<DosFileSystem>(environment, std::string(root));
}

} // namespace platform
