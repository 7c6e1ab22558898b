// The file seam: DOS files on a Linux file system.
//
// Paths are DOS paths as the BBS and the configuration file write them: "\" works as "/", a
// drive letter ("C:\BBS\DOOR.SYS") is mapped to a directory by the environment setting
// RACELOT_DRIVE_C (an unmapped drive is a clear error), and a path is taken exactly as written
// first; only a part that does not exist so is looked up without regard to letter case. New files
// get the name as given. Text files are written with CR LF; reading accepts CR LF, a bare LF and a
// final Ctrl-Z. Every part of a path is checked: a link is followed only when it belongs to the
// door's own user or to root. Another user's link along a path is refused (run-time error 70); at
// the file itself it is replaced by a plain file, taken for no file by a read, or refused. Only
// regular files are opened as files: a FIFO, a folder or a device where a file belongs is refused
// at once (run-time error 75), as is a sparse file far longer than what it stores.
// Every failure is a platform::RuntimeError with the matching run-time error code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Environment;
class LockWaitGuard;

// Who owns a file: its user id, and whether that is the door's own user or root, the owners
// whose files may steer where the door writes (a path read from the file).
struct FileOwner {
  std::uint32_t uid = 0;
  bool trusted = false;
};

// A text file open for reading line by line (the configuration file that start-up leaves open
// for the game's own line).
class TextInput {
public:
  explicit TextInput(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool AtEnd() const { return next_ >= lines_.size(); }
  // The next line without its line end; run-time error 62 (input past end) at the end.
  std::string ReadLine();

private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// Held while a read-modify-write of a shared file runs; released when destroyed.
class FileLock {
public:
  virtual ~FileLock() = default;
  // How long the lock was waited for, while other processes held it.
  [[nodiscard]] virtual std::int64_t WaitedMs() const { return 0; }
};

// A file's new content, written and flushed beside it but not yet in place: until Commit the
// file is as it was. Destroyed uncommitted, it leaves nothing behind.
class Replacement {
public:
  virtual ~Replacement() = default;
  // Puts the new content in place in one step; at most once. Held under the file's lock, this is
  // the only part of a replacement that other nodes wait for.
  virtual void Commit() = 0;
};

class FileSystem {
public:
  virtual ~FileSystem() = default;
  // The Linux path of a DOS path, the one the layer opens: each part as written when it exists
  // so, else found case-blind, the rest as given.
  virtual std::string Resolve(std::string_view dos_path) = 0;
  // True when the file can be opened for reading. Never raises an error.
  virtual bool Exists(std::string_view dos_path) = 0;
  // Whole text file as lines (CR LF, LF, final Ctrl-Z accepted).
  virtual std::vector<std::string> ReadLines(std::string_view dos_path) = 0;
  virtual std::unique_ptr<TextInput> OpenText(std::string_view dos_path) = 0;
  // Replaces the text file atomically with the lines, each ended by CR LF.
  virtual void WriteLines(std::string_view dos_path, const std::vector<std::string>& lines) = 0;
  // Whole binary file; an absent file is run-time error 53.
  virtual std::string ReadBytes(std::string_view dos_path) = 0;
  // Up to `length` bytes from `offset` (fewer at the end of the file); for record files too
  // large to hold whole. An absent file is run-time error 53.
  virtual std::string ReadAt(std::string_view dos_path, std::int64_t offset, std::size_t length) {
    const std::string bytes = ReadBytes(dos_path);
    const auto start = static_cast<std::size_t>(offset < 0 ? 0 : offset);
    return start < bytes.size() ? bytes.substr(start, length) : std::string();
  }
  // Replaces the file atomically with the bytes.
  virtual void WriteBytes(std::string_view dos_path, std::string_view bytes) = 0;
  // The slow half of WriteBytes, to be done without the file's lock; Commit finishes it. This
  // default holds the bytes and writes them at Commit.
  virtual std::unique_ptr<Replacement> PrepareReplace(std::string_view dos_path,
                                                      std::string_view bytes);
  // As PrepareReplace, but nothing is flushed to the disk: for a file made again from the others
  // at every change (the web site's page), which a reader must never see half written but which
  // a power cut may set back to an older version or leave empty. Nor does the file system write
  // the new content out before it goes in place (the old file is swapped out, not renamed over).
  // This default flushes.
  virtual std::unique_ptr<Replacement> PrepareReplaceUnflushed(std::string_view dos_path,
                                                               std::string_view bytes) {
    return PrepareReplace(dos_path, bytes);
  }
  // Replaces `to` atomically with the bytes of `from` (a log kept once). The copy gets no
  // permission that `from` lacks, so it is never readable by more users than its original.
  virtual void CopyFile(std::string_view from, std::string_view to) {
    WriteBytes(to, ReadBytes(from));
  }
  // Writes the bytes at the offset in place, creating the file when it is missing (records).
  virtual void WriteAt(std::string_view dos_path, std::int64_t offset, std::string_view bytes) = 0;
  // Appends the bytes, creating the file when it is missing (the error log).
  virtual void Append(std::string_view dos_path, std::string_view bytes) = 0;
  // Size in bytes; -1 when the file does not exist.
  virtual std::int64_t Size(std::string_view dos_path) = 0;
  // An exclusive advisory lock for one read-modify-write of the file; waits for other nodes.
  // The lock is taken on a companion file ".<NAME>.lock" beside the file (NAME upper-cased), so
  // it guards files that are replaced by rename as well as record files changed in place.
  // A lock companion the door's user may not open stops the step with run-time error 70; so does
  // a wait that the guard (below) gives up.
  virtual std::unique_ptr<FileLock> Lock(std::string_view dos_path) = 0;
  // Decides how long a wait for a lock that another process holds may go on (the door's session
  // guards); without one a wait is given up after kDefaultLockWaitMs. Not owned; nullptr for none.
  virtual void SetLockWaitGuard(LockWaitGuard* guard) = 0;
  // The owner of the file, through a link of the door's user or root (another user's link is
  // itself the owner); nothing when there is no such file.
  virtual std::optional<FileOwner> Owner(std::string_view dos_path) = 0;

  // Folders and whole files, for the tools that keep mail folders (the league's in- and outbound),
  // under the same link rule as every path: a folder to list or make may be a link of the door's
  // user or root (a mailer's own), never another user's (error 70); a file to remove, move or
  // create anew is the name itself, so that a link there is removed or moved as the link, and
  // another user's link where a file is to be created is refused.
  // The names of the folder's plain files, sorted; none when the folder does not exist.
  virtual std::vector<std::string> ListFolder(std::string_view dos_path) = 0;
  // Makes the folder and any missing folders above it; nothing when it exists.
  virtual void MakeFolder(std::string_view dos_path) = 0;
  // Removes the file; false when it was not there.
  virtual bool Remove(std::string_view dos_path) = 0;
  // Renames the file, replacing any file at the new name (both on one file system).
  virtual void Move(std::string_view from_dos_path, std::string_view to_dos_path) = 0;
  // Creates the file with the bytes only when nothing is at the path yet (false then); a
  // `private_file` gets mode 0600, readable by its owner alone, from its first byte on.
  virtual bool CreateNew(std::string_view dos_path, std::string_view bytes, bool private_file) = 0;
  // The file's permission bits (0644); -1 when it does not exist.
  virtual int PermissionBits(std::string_view dos_path) = 0;
};

// One read-modify-write of a file that is replaced whole, holding its lock only for short steps:
// the file is read under the lock (`read`), the new content is made (`change`) and written and
// flushed beside the file without the lock, and it is put in place under the lock only when the
// file still reads as before; otherwise the work starts again from the file as it now is. After a
// few lost rounds, or at once when the lock was waited for long (other nodes queue for it, and
// would change the file before the round could end), the whole step runs under the lock, so that
// every node gets through. `change` may run more than once and returns nothing to leave the file
// as it is. True when written.
bool ReplaceWhenUnchanged(
    FileSystem& files, std::string_view dos_path, const std::function<std::string()>& read,
    const std::function<std::optional<std::string>(const std::string& current)>& change);

// Passes every call on to another file system: the base of a file system that changes a few
// calls of the real one (a test's spy, a benchmark's timer), so that each overrides only those.
class ForwardingFileSystem : public FileSystem {
public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::string Resolve(std::string_view p) override { return inner_.Resolve(p); }
  bool Exists(std::string_view p) override { return inner_.Exists(p); }
  std::vector<std::string> ReadLines(std::string_view p) override { return inner_.ReadLines(p); }
  std::unique_ptr<TextInput> OpenText(std::string_view p) override { return inner_.OpenText(p); }
  void WriteLines(std::string_view p, const std::vector<std::string>& lines) override {
    inner_.WriteLines(p, lines);
  }
  std::string ReadBytes(std::string_view p) override { return inner_.ReadBytes(p); }
  std::string ReadAt(std::string_view p, std::int64_t offset, std::size_t length) override {
    return inner_.ReadAt(p, offset, length);
  }
  void WriteBytes(std::string_view p, std::string_view bytes) override {
    inner_.WriteBytes(p, bytes);
  }
  std::unique_ptr<Replacement> PrepareReplace(std::string_view p, std::string_view bytes) override {
    return inner_.PrepareReplace(p, bytes);
  }
  std::unique_ptr<Replacement> PrepareReplaceUnflushed(std::string_view p,
                                                       std::string_view bytes) override {
    return inner_.PrepareReplaceUnflushed(p, bytes);
  }
  void CopyFile(std::string_view from, std::string_view to) override { inner_.CopyFile(from, to); }
  void WriteAt(std::string_view p, std::int64_t offset, std::string_view bytes) override {
    inner_.WriteAt(p, offset, bytes);
  }
  void Append(std::string_view p, std::string_view bytes) override { inner_.Append(p, bytes); }
  std::int64_t Size(std::string_view p) override { return inner_.Size(p); }
  std::unique_ptr<FileLock> Lock(std::string_view p) override { return inner_.Lock(p); }
  void SetLockWaitGuard(LockWaitGuard* guard) override { inner_.SetLockWaitGuard(guard); }
  std::optional<FileOwner> Owner(std::string_view p) override { return inner_.Owner(p); }
  std::vector<std::string> ListFolder(std::string_view p) override { return inner_.ListFolder(p); }
  void MakeFolder(std::string_view p) override { inner_.MakeFolder(p); }
  bool Remove(std::string_view p) override { return inner_.Remove(p); }
  void Move(std::string_view from, std::string_view to) override { inner_.Move(from, to); }
  bool CreateNew(std::string_view p, std::string_view bytes, bool private_file) override {
    return inner_.CreateNew(p, bytes, private_file);
  }
  int PermissionBits(std::string_view p) override { return inner_.PermissionBits(p); }

protected:
  FileSystem& inner() { return inner_; }

private:
  FileSystem& inner_;
};

// The real file system. Relative paths are taken from `root` when it is given, else from the
// current directory. The environment (read for the drive settings on every use) must outlive it.
std::unique_ptr<FileSystem> MakeDosFileSystem(const Environment& environment,
                                              std::string_view root = {});

} // namespace platform
