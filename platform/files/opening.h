// How the file layer opens what a path names: descriptors that close themselves, the one place a
// failed system call becomes a run-time error, and the rules every open keeps. A path is walked
// one part at a time, each folder opened from the one before, so that a link anywhere along it
// is seen; only a link of the door's own user or of root is followed. Only regular files are
// opened as files: a FIFO, a folder or a device where a file belongs is refused, never waited on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::file_layer {

bool IsDirectory(const std::string& path);
// "." for a bare name, "/" for a name in the root.
std::string ParentOf(const std::string& path);
std::string BaseOf(const std::string& path);

// Every failed system call ends here. A missing file in a missing directory is "path not found"
// rather than "file not found", as DOS reports it.
[[noreturn]] void Fail(const char* operation, const std::string& path, int errno_value);

// open(2), again when a signal interrupts it; -1 with errno on failure.
int OpenRaw(const std::string& path, int flags, mode_t mode = 0666);

class Descriptor {
public:
  Descriptor(const std::string& path, int flags, const char* operation, mode_t mode = 0666);
  // Takes over an open descriptor.
  Descriptor(const std::string& path, int fd) : path_(path), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor();
  int fd() const { return fd_; }
  // Closes and reports a late write error (NFS, full disk) as the failure it is.
  void Close();

private:
  std::string path_;
  int fd_ = -1;
};

// Writes every byte, at the offset when one is given.
void WriteAll(int fd, std::string_view bytes, const std::string& path, std::int64_t offset = -1);

// What stands at a path: a link of the door's own user or of root may be followed, any other
// never.
struct LinkAt {
  bool is_link = false;
  bool trusted = false;
  uid_t owner = 0;
};

LinkAt InspectLink(const std::string& path);

// True for a link the door may follow: its own user's or root's (the rule of Linux's
// protected_symlinks).
bool TrustedOwner(uid_t owner);

// Run-time error 70 for another user's link at the path: never followed.
[[noreturn]] void RefuseLink(const std::string& path, uid_t owner);

// What a walk along a path does besides the link rule.
struct WalkRules {
  // A trusted link at the last part is followed, as for a file opened through it. Off, the last
  // part is the name itself, whatever stands there: a remove, a rename or a create anew acts on
  // the link, never on what it points to.
  bool follow_last_link = true;
  // A folder missing along the path is made (0777 less the umask), then walked like the rest.
  bool make_folders = false;
};

// Where a path leads: the folder that holds its last part, held open, and that part's name in
// it. Every folder along the path is opened with O_NOFOLLOW from the one before; a trusted link
// is followed and its target walked by the same rule, to the end of a chain; another user's link
// along the path is refused with run-time error 70. A trusted link at the last part is followed
// too (unless the rules say otherwise); another user's link there is left for the caller's rule
// (`foreign_link_owner`).
class Place {
public:
  static Place Of(const std::string& path, WalkRules rules = {});

  int folder() const { return folder_.fd(); }
  const std::string& name() const { return name_; }
  // The path as the caller gave it, for messages.
  const std::string& path() const { return path_; }
  // Set when the last part is another user's link: never followed.
  std::optional<uid_t> foreign_link_owner() const { return foreign_link_owner_; }

private:
  Place(std::string path, Descriptor folder) : path_(std::move(path)), folder_(std::move(folder)) {}
  std::string path_;
  Descriptor folder_;
  std::string name_;
  std::optional<uid_t> foreign_link_owner_;
};

// The place of a path, or nothing when a folder along it does not exist.
std::optional<Place> PlaceIfFoldersExist(const std::string& path, WalkRules rules = {});

// Flushes the place's folder entries to the disk, as far as the file system lets it.
void SyncFolder(const Place& place);

// openat(2) of the place's last part in its folder, again when a signal interrupts it; -1 with
// errno on failure. The caller adds O_NOFOLLOW.
int OpenAt(const Place& place, int flags, mode_t mode = 0666);

// Opens the last part of the place as a regular file: O_NOFOLLOW, and O_NONBLOCK until it is known
// to be a regular file. Anything else there (a FIFO, a folder, a device) is run-time error 75
// naming what was found; a link that appeared since the walk is error 70.
Descriptor OpenRegular(const Place& place, int flags, mode_t mode = 0666);

// Opens a file for reading by the same rule as for writing: another user's link at it is taken
// for no file (error 53), since a write would put a plain file in its place.
Descriptor OpenForReading(const std::string& path);

// Opens a file to change in place: in place of another user's link a plain new file is made when
// `replace_foreign_link` (the error log), else the link is refused with error 70.
Descriptor OpenInPlace(const std::string& path, int flags, bool replace_foreign_link,
                       mode_t mode = 0666);

// What a file's mode says it is, for messages ("a FIFO").
std::string KindOfFile(mode_t mode);

// Run-time error 75 for a file far longer than what it stores: a sparse file of holes, which
// holds no records and would take minutes to read through. The door never makes one itself.
void RefuseSparse(const std::string& path, const struct stat& info);

// Run-time error 75 for something that is not a regular file where a file belongs.
[[noreturn]] void RefuseNotRegular(const std::string& path, mode_t mode);

} // namespace platform::file_layer
