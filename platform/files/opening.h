// How the file layer opens what a path names: descriptors that close themselves, the one place a
// failed system call becomes a run-time error, and the link rule for paths the door writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  Descriptor& operator=(Descriptor&&) = delete;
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

// What stands at a path the door writes: a link of the door's own user or of root may be
// followed, any other never.
struct LinkAt {
  bool is_link = false;
  bool trusted = false;
  uid_t owner = 0;
};

LinkAt InspectLink(const std::string& path);

// Opens a file to change in place, by the link rule: a trusted link is followed; in place of any
// other a plain new file is made when `replace_foreign_link` (the error log), else it is refused.
Descriptor OpenInPlace(const std::string& path, int flags, bool replace_foreign_link);

} // namespace platform::file_layer
