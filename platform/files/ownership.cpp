// Owners of the files that a process of root's writes.
#include "platform/files/ownership.h"

#include "platform/files/opening.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::file_layer {

namespace {

void GiveToFolderOwner(int fd, const std::string& path) {
  struct stat folder {};
  if (::stat(ParentOf(path).c_str(), &folder) == 0 && folder.st_uid != 0 &&
      ::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
    // The file stays root's: the nodes then report it as the error 70 it is.
  }
}

} // namespace

void OwnLike(int fd, const std::string& path, const struct stat* like) {
  if (::geteuid() != 0) {
    return;
  }
  if (like != nullptr && like->st_uid != 0) {
    if (::fchown(fd, like->st_uid, like->st_gid) != 0) {
      // As above: the owner stays root.
    }
    return;
  }
  GiveToFolderOwner(fd, path);
}

void HandRootsFileToFolderOwner(int fd, const std::string& path) {
  struct stat info {};
  if (::geteuid() == 0 && ::fstat(fd, &info) == 0 && info.st_uid == 0) {
    GiveToFolderOwner(fd, path);
  }
}

void HandNewFolderToParentsOwner(int parent, const std::string& name) {
  struct stat folder {};
  if (::geteuid() == 0 && ::fstat(parent, &folder) == 0 && folder.st_uid != 0 &&
      ::fchownat(parent, name.c_str(), folder.st_uid, folder.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
    // The folder stays root's: the nodes then report it as the error 70 it is.
  }
}

} // namespace platform::file_layer
