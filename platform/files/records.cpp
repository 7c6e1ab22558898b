// Files changed in place: records and the error log. A write either lands whole or leaves the
// file as it was.
#include "platform/files/records.h"

#include "platform/files/opening.h"
#include "platform/files/ownership.h"
#include "platform/runtime_error.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {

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

} // namespace

std::int64_t FileSize(const std::string& path) {
  const std::optional<Place> place = PlaceIfFoldersExist(path);
  if (!place) {
    return -1;
  }
  struct stat info {};
  if (place->foreign_link_owner() ||
      ::fstatat(place->folder(), place->name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (place->foreign_link_owner() || errno == ENOENT) {
      return -1;
    }
    Fail("stat", path, errno);
  }
  if (!S_ISREG(info.st_mode)) {
    RefuseNotRegular(path, info.st_mode);
  }
  RefuseSparse(path, info);
  return static_cast<std::int64_t>(info.st_size);
}

std::string ReadRange(const std::string& path, std::int64_t offset, std::size_t length) {
  const Descriptor file = OpenForReading(path);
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

void WriteRange(const std::string& path, std::int64_t offset, std::string_view bytes) {
  if (offset < 0) {
    throw RuntimeError(error_code::kBadRecordNumber, 0, "write before the start of " + path);
  }
  Descriptor file = OpenInPlace(path, O_WRONLY | O_CREAT, false);
  HandRootsFileToFolderOwner(file.fd(), path);
  WriteWhole(file, bytes, path, offset);
  file.Close();
}

void AppendBytes(const std::string& path, std::string_view bytes) {
  Descriptor file = OpenInPlace(path, O_WRONLY | O_CREAT | O_APPEND, true);
  HandRootsFileToFolderOwner(file.fd(), path);
  WriteWhole(file, bytes, path);
  file.Close();
}

} // namespace platform::file_layer
