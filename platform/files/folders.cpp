// Folders and whole files: listing, making folders, removing, renaming, creating only anew.
//
// Every path is walked by the link rule of the rest of the layer (opening.h): each folder on the
// way opened from the one before, a link of the door's user or of root followed and walked on by
// the same rule, another user's link refused with run-time error 70. A mailer that shares the
// in- and outbound (binkd, as the door's user or as root) may keep its folders behind links of
// its own. A folder to list or to make may itself be such a trusted link; a file to remove,
// rename or create anew is the name itself, never followed, so that what a link points to is
// never removed, moved over or made. A process of root's (a sysop's tool run with sudo) gives
// what it makes the owner and group of the folder it is made in, as the rest of the layer does.
#include "platform/files/folders.h"

#include "platform/files/opening.h"
#include "platform/files/ownership.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {

constexpr WalkRules kTheNameItself{.follow_last_link = false};

[[noreturn]] void RefuseNotFolder(const std::string& path, mode_t mode) {
  throw RuntimeError(error_code::kPathFileAccessError, 0,
                     path + ": " + KindOfFile(mode) + " where a folder belongs: not used");
}

// What stands at the place's last part, for a message about it; a failed call otherwise.
[[noreturn]] void FailAt(const Place& place, const char* operation, int errno_value) {
  struct stat info {};
  if (::fstatat(place.folder(), place.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISDIR(info.st_mode)) {
    if (S_ISLNK(info.st_mode) && !TrustedOwner(info.st_uid)) {
      RefuseLink(place.path(), info.st_uid); // put there since the walk
    }
    RefuseNotFolder(place.path(), info.st_mode);
  }
  Fail(operation, place.path(), errno_value);
}

} // namespace

std::vector<std::string> ListPlainFiles(const std::string& folder) {
  const std::optional<Place> place = PlaceIfFoldersExist(folder);
  if (!place) {
    return {};
  }
  if (const auto owner = place->foreign_link_owner()) {
    RefuseLink(folder, *owner);
  }
  const int fd = OpenAt(*place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      return {};
    }
    FailAt(*place, "list", errno);
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    Fail("list", folder, error);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void MakeFolders(const std::string& folder) {
  const Place place = Place::Of(folder, {.make_folders = true});
  if (const auto owner = place.foreign_link_owner()) {
    RefuseLink(folder, *owner);
  }
  if (::mkdirat(place.folder(), place.name().c_str(), 0777) == 0) {
    HandNewFolderToParentsOwner(place.folder(), place.name());
  } else if (errno != EEXIST) {
    Fail("mkdir", folder, errno);
  }
  struct stat info {};
  if (::fstatat(place.folder(), place.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    Fail("mkdir", folder, errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    FailAt(place, "mkdir", ENOTDIR);
  }
}

bool RemoveFile(const std::string& path) {
  const std::optional<Place> place = PlaceIfFoldersExist(path, kTheNameItself);
  if (!place) {
    return false;
  }
  if (::unlinkat(place->folder(), place->name().c_str(), 0) == 0) {
    return true;
  }
  if (errno == ENOENT) {
    return false;
  }
  Fail("remove", path, errno);
}

void RenameFile(const std::string& from, const std::string& to) {
  const Place source = Place::Of(from, kTheNameItself);
  const Place target = Place::Of(to, kTheNameItself);
  if (::renameat(source.folder(), source.name().c_str(), target.folder(), target.name().c_str()) !=
      0) {
    Fail("rename", from, errno);
  }
  SyncFolder(target);
}

bool CreateNewFile(const std::string& path, std::string_view bytes, bool private_file) {
  const Place place = Place::Of(path, kTheNameItself);
  if (const auto owner = place.foreign_link_owner()) {
    RefuseLink(path, *owner); // something is there, but it is no file of the door's
  }
  const int fd =
      OpenAt(place, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, private_file ? 0600 : 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      return false;
    }
    Fail("create", path, errno);
  }
  Descriptor file(path, fd);
  OwnLike(file.fd(), path, nullptr);
  WriteAll(file.fd(), bytes, path);
  if (::fsync(file.fd()) != 0) {
    Fail("sync", path, errno);
  }
  file.Close();
  return true;
}

int PermissionBitsOf(const std::string& path) {
  const std::optional<Place> place = PlaceIfFoldersExist(path);
  struct stat info {};
  if (!place || place->foreign_link_owner() ||
      ::fstatat(place->folder(), place->name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return -1;
  }
  return static_cast<int>(info.st_mode & 07777);
}

} // namespace platform::file_layer
