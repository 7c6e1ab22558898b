// The DOS file layer on a Linux file system: each call resolves the DOS path and hands the Linux
// path to the part of the layer for its subject (names, records, replacement, locks).
#include "platform/files/files.h"

#include "platform/environment.h"
#include "platform/files/dos_names.h"
#include "platform/files/folders.h"
#include "platform/files/lock_wait.h"
#include "platform/files/locks.h"
#include "platform/files/opening.h"
#include "platform/files/records.h"
#include "platform/files/replace.h"
#include "platform/runtime_error.h"
#include "platform/text/text_lines.h"

#include <cerrno>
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

using namespace file_layer;

constexpr char kCtrlZ = '\x1a';

// Reads straight into the string, sized from the file's length (one byte more, so that the end
// shows without growing), so that neither a copy nor a buffer on the stack costs memory.
// `mode` gets the file's permissions when asked for.
std::string ReadAll(const std::string& path, mode_t* mode = nullptr) {
  const Descriptor file = OpenForReading(path);
  struct stat info {};
  const bool sized = ::fstat(file.fd(), &info) == 0;
  if (mode != nullptr) {
    *mode = sized ? info.st_mode & 0777 : 0600;
  }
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
  return ascii::SplitLines(text.substr(0, text.find(kCtrlZ)));
}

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
    return ResolveDosPath(environment_, root_, dos_path);
  }

  bool Exists(std::string_view dos_path) override {
    try {
      OpenForReading(Resolve(dos_path));
      return true;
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

  std::string ReadBytes(std::string_view dos_path) override { return ReadAll(Resolve(dos_path)); }

  std::string ReadAt(std::string_view dos_path, std::int64_t offset, std::size_t length) override {
    return ReadRange(Resolve(dos_path), offset, length);
  }

  void WriteBytes(std::string_view dos_path, std::string_view bytes) override {
    PrepareReplace(dos_path, bytes)->Commit();
  }

  std::unique_ptr<Replacement> PrepareReplace(std::string_view dos_path,
                                              std::string_view bytes) override {
    return PrepareReplacement(Resolve(dos_path), bytes);
  }

  std::unique_ptr<Replacement> PrepareReplaceUnflushed(std::string_view dos_path,
                                                       std::string_view bytes) override {
    return PrepareReplacement(Resolve(dos_path), bytes, {}, file_layer::Flush::kNo);
  }

  void CopyFile(std::string_view from, std::string_view to) override {
    mode_t mode = 0;
    const std::string bytes = ReadAll(Resolve(from), &mode);
    PrepareReplacement(Resolve(to), bytes, mode)->Commit();
  }

  void WriteAt(std::string_view dos_path, std::int64_t offset, std::string_view bytes) override {
    WriteRange(Resolve(dos_path), offset, bytes);
  }

  void Append(std::string_view dos_path, std::string_view bytes) override {
    AppendBytes(Resolve(dos_path), bytes);
  }

  std::int64_t Size(std::string_view dos_path) override { return FileSize(Resolve(dos_path)); }

  std::unique_ptr<FileLock> Lock(std::string_view dos_path) override {
    return LockCompanionOf(Resolve(dos_path), std::string(dos_path),
                           lock_wait_ != nullptr ? *lock_wait_ : bounded_wait_);
  }

  void SetLockWaitGuard(LockWaitGuard* guard) override { lock_wait_ = guard; }

  std::optional<FileOwner> Owner(std::string_view dos_path) override {
    const std::string path = Resolve(dos_path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      return std::nullopt;
    }
    if (S_ISLNK(info.st_mode) && InspectLink(path).trusted && ::stat(path.c_str(), &info) != 0) {
      return std::nullopt;
    }
    return FileOwner{info.st_uid, info.st_uid == ::geteuid() || info.st_uid == 0};
  }

  std::vector<std::string> ListFolder(std::string_view dos_path) override {
    return ListPlainFiles(Resolve(dos_path));
  }
  void MakeFolder(std::string_view dos_path) override { MakeFolders(Resolve(dos_path)); }
  bool Remove(std::string_view dos_path) override { return RemoveFile(Resolve(dos_path)); }
  void Move(std::string_view from_dos_path, std::string_view to_dos_path) override {
    RenameFile(Resolve(from_dos_path), Resolve(to_dos_path));
  }
  bool CreateNew(std::string_view dos_path, std::string_view bytes, bool private_file) override {
    return CreateNewFile(Resolve(dos_path), bytes, private_file);
  }
  int PermissionBits(std::string_view dos_path) override {
    return PermissionBitsOf(Resolve(dos_path));
  }

private:
  const Environment& environment_;
  LockWaitGuard* lock_wait_ = nullptr;
  BoundedLockWait bounded_wait_;
  // The folder relative paths are taken from; empty for the current directory.
  std::string root_;
};

} // namespace

std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment& environment,
                                              std::string_view root) {
  return std::make_unique<DosFileSystem>(environment, std::string(root));
}

} // namespace platform
