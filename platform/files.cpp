// The DOS file layer on a Linux file system.
//
// Path mapping: "\" is read as "/"; "X:" at the start is replaced by the directory named in
// RACELOT_DRIVE_X; any other relative path is taken from the current directory. Each component that
// does not exist exactly is matched without regard to (ASCII) letter case against the entries of
// its directory; from the first component that matches nothing, the rest of the path is kept as
// given, so new files get the name as written.
//
// Replacing: WriteLines and WriteBytes write a temporary file beside the target, flush it to disk
// and rename it over the target, so a reader on another node sees the old or the new file, never
// half of one. WriteAt and Append change the file in place. A file whose directory the door may
// not write (but the file itself it may) is rewritten in place instead.
//
// Locking: renaming gives a replaced file a new inode, so a lock on the file itself would guard
// nothing. Lock(path) therefore takes an fcntl write lock on a stable companion file beside it,
// ".<NAME>.lock" (NAME upper-cased, so every spelling of a DOS name meets the same lock). The
// companion files stay in place: removing them would let two nodes lock different inodes. Locks
// are open-file-description locks where the kernel has them, so closing another descriptor of the
// same file (a read inside the locked section) never drops the lock.
#include "platform/files.h"

#include "platform/environment.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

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

class Descriptor {
public:
  Descriptor(const std::string& path, int flags, const char* operation, mode_t mode = 0666)
      : path_(path) {
    do {
      fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      Fail(operation, path, errno);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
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

std::string ReadAll(const std::string& path) {
  Descriptor file(path, O_RDONLY, "open");
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail("read", path, errno);
    }
    if (n == 0) {
      break;
    }
    content.append(buffer.data(), static_cast<std::size_t>(n));
  }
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

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Writes beside the target, flushes, renames over it and flushes the directory entry.
void ReplaceAtomically(std::string path, std::string_view bytes) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    // Keep the link: replace the file it points to.
    std::array<char, PATH_MAX> target{};
    if (::realpath(path.c_str(), target.data()) != nullptr) {
      path = target.data();
    }
  }
  const bool existed = ::stat(path.c_str(), &info) == 0;
  const std::string directory = ParentOf(path);
  std::string temporary = directory + "/." + BaseOf(path) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    if (existed && (errno == EACCES || errno == EPERM)) {
      // The BBS let the door write the file but not its directory: rewrite it in place.
      Descriptor file(path, O_WRONLY | O_TRUNC, "open");
      WriteAll(file.fd(), bytes, path);
      if (::fsync(file.fd()) != 0) {
        Fail("sync", path, errno);
      }
      file.Close();
      return;
    }
    Fail("create", temporary, errno);
  }
  bool still_open = true;
  try {
    if (::fchmod(fd, existed ? (info.st_mode & 07777) : NewFileMode()) != 0) {
      Fail("chmod", temporary, errno);
    }
    WriteAll(fd, bytes, temporary);
    if (::fsync(fd) != 0) {
      Fail("sync", temporary, errno);
    }
    still_open = false;
    if (::close(fd) != 0 && errno != EINTR) {
      Fail("close", temporary, errno);
    }
  } catch (...) {
    if (still_open) {
      ::close(fd);
    }
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    Fail("rename", path, err);
  }
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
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

class LockOnFile final : public FileLock {
public:
  explicit LockOnFile(const std::string& path, int flags = O_RDWR | O_CREAT)
      : file_(path, flags, "lock") {
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
#ifdef F_OFD_SETLKW
    int command = F_OFD_SETLKW;
#else
    int command = F_SETLKW;
#endif
    for (;;) {
      if (::fcntl(file_.fd(), command, &request) == 0) {
        break;
      }
#ifdef F_OFD_SETLKW
      if (errno == EINVAL && command == F_OFD_SETLKW) {
        command = F_SETLKW; // an old kernel: a process-wide lock still serialises the nodes
        continue;
      }
#endif
      if (errno != EINTR) {
        Fail("lock", path, errno);
      }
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
    ReplaceAtomically(Resolve(dos_path), bytes);
  }

  void WriteAt(std::string_view dos_path, std::int64_t offset, std::string_view bytes) override {
    const std::string path = Resolve(dos_path);
    if (offset < 0) {
      throw RuntimeError(error_code::kBadRecordNumber, 0, "write before the start of " + path);
    }
    Descriptor file(path, O_WRONLY | O_CREAT, "open");
    WriteWhole(file, bytes, path, offset);
    file.Close();
  }

  void Append(std::string_view dos_path, std::string_view bytes) override {
    const std::string path = Resolve(dos_path);
    Descriptor file(path, O_WRONLY | O_CREAT | O_APPEND, "open");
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
    try {
      return std::make_unique<LockOnFile>((parent == "/" ? "" : parent) + "/." + name + ".lock");
    } catch (const RuntimeError& error) {
      // A directory the door may not write has no room for the companion; its files are
      // rewritten in place there, so the file's own inode is stable and carries the lock.
      if (error.code() != error_code::kPermissionDenied || ::access(path.c_str(), W_OK) != 0) {
        throw;
      }
      return std::make_unique<LockOnFile>(path, O_RDWR);
    }
  }

private:
  const Environment& environment_;
  // The folder relative paths are taken from; empty for the current directory.
  std::string root_;
};

} // namespace

std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment& environment,
                                              std::string_view root) {
  return std::make_unique<DosFileSystem>(environment, std::string(root));
}

} // namespace platform
