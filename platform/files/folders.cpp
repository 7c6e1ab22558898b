// Folders and whole files: listing, making folders, removing, renaming, creating only anew.
#include "platform/files/folders.h"

#include "platform/files/opening.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::file_layer {

std::vector<std::string> ListPlainFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) {
      return names;
    }
    Fail("list", folder, errno);
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (::lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void MakeFolders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail("mkdir", part, errno);
    }
    if (end == std::string::npos) {
      break;
    }
  }
  if (!IsDirectory(folder)) {
    Fail("mkdir", folder, ENOTDIR);
  }
}

bool RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) {
    return true;
  }
  if (errno == ENOENT) {
    return false;
  }
  Fail("remove", path, errno);
}

void RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    Fail("rename", from, errno);
  }
  const int folder = OpenRaw(ParentOf(to), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

bool CreateNewFile(const std::string& path, std::string_view bytes, bool private_file) {
  const int fd =
      OpenRaw(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, private_file ? 0600 : 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      return false;
    }
    Fail("create", path, errno);
  }
  Descriptor file(path, fd);
  WriteAll(file.fd(), bytes, path);
  if (::fsync(file.fd()) != 0) {
    Fail("sync", path, errno);
  }
  file.Close();
  return true;
}

int PermissionBitsOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return -1;
  }
  return static_cast<int>(info.st_mode & 07777);
}

} // namespace platform::file_layer
