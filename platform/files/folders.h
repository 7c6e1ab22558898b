// Folders and whole files for the tools that keep mail folders (the league's in- and outbound):
// listing, making folders, removing and renaming files, and a create that never replaces. Every
// path is walked by the link rule of opening.h; another user's link along it is run-time error 70.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::file_layer {

// The names of the folder's plain files, sorted; none when the folder does not exist. Another
// user's link at the folder itself is refused (error 70).
std::vector<std::string> ListPlainFiles(const std::string& folder);
// Makes the folder and any missing folders above it; another user's link at it is refused.
void MakeFolders(const std::string& folder);
// False when the file was not there. A link at the file is itself removed.
bool RemoveFile(const std::string& path);
// Renames, replacing any file at `to`, and flushes the new folder entry. A link at either name
// is itself moved or replaced.
void RenameFile(const std::string& from, const std::string& to);
// Creates the file with the bytes, flushed, only when nothing is at the path (false then; a link
// of another user there is refused with error 70); a private file gets mode 0600 from its
// creation on.
bool CreateNewFile(const std::string& path, std::string_view bytes, bool private_file);
// The permission bits; -1 when the file does not exist or is another user's link.
int PermissionBitsOf(const std::string& path);

} // namespace platform::file_layer
