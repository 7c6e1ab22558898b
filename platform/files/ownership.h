// Owners of the files the door writes when a process of root's writes them (a sysop's tool run
// with sudo): the nodes run as the door folder's user and must still be able to write them.
#pragma once

#include <string>
#include <sys/stat.h>

namespace platform::file_layer {

// For a process of root's, the new file open as `fd` at `path` takes the owner and group of the
// file it stands for (`like`: the file it replaces, the file a lock companion guards) when that
// is not root's, else those of its folder. Does nothing for any other process.
void OwnLike(int fd, const std::string& path, const struct stat* like);

// For a process of root's, a file of root's that it writes in a folder of another user is
// handed to the folder's owner and group (left by an older tool, it would stop every node).
void HandRootsFileToFolderOwner(int fd, const std::string& path);

// For a process of root's, a folder it has just made in the folder open as `parent` takes that
// folder's owner and group when they are not root's, as a new file takes them.
void HandNewFolderToParentsOwner(int parent, const std::string& name);

} // namespace platform::file_layer
