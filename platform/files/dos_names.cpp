// DOS names on a Linux file system.
//
// Path mapping: "\" is read as "/"; "X:" at the start is replaced by the directory named in
// RACELOT_DRIVE_X; any other relative path is taken from the current directory. Each component is
// taken as written when it exists so; one that does not is matched without regard to (ASCII)
// letter case against the entries of its directory; from the first component that matches
// nothing, the rest of the path is kept as given, so new files get the name as written. An entry
// as written that belongs to another user gives way to a case twin of the door's own user or of
// root: door start-up upper-cases the drop-file path and the configuration file's name, and a
// neighbour's upper-case twin in a shared folder must not win over the sysop's real file.
#include "platform/files/dos_names.h"

#include "platform/environment.h"
#include "platform/files/opening.h"
#include "platform/runtime_error.h"
#include "platform/settings.h"
#include "platform/text/ascii.h"

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform::file_layer {

namespace {

bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The entry of the directory whose name equals the wanted one without regard to case. Of several,
// one of the door's own user or of root goes first, so that a neighbour's twin in a shared folder
// never wins over the sysop's file; then the alphabetically first, so that every node picks the
// same one. With `trusted_only`, only an entry of the door's user or root is taken.
std::string FindIgnoringCase(const std::string& directory, const std::string& wanted,
                             bool trusted_only) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    return {};
  }
  std::string found;
  bool found_trusted = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!SameLettersIgnoringCase(name, wanted)) {
      continue;
    }
    struct stat info {};
    const bool trusted = ::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                         TrustedOwner(info.st_uid);
    if (trusted_only && !trusted) {
      continue;
    }
    if (found.empty() || (trusted && !found_trusted) ||
        (trusted == found_trusted && name < found)) {
      found = name;
      found_trusted = trusted;
    }
  }
  ::closedir(dir);
  return found;
}

// Whether the entry is there as written, and whether it is the door user's or root's.
struct AsWritten {
  bool exists = false;
  bool trusted = false;
};

AsWritten LookAsWritten(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return {};
  }
  return {true, TrustedOwner(info.st_uid)};
}

} // namespace

std::string ResolveDosPath(const Environment& environment, const std::string& root,
                           std::string_view dos_path) {
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  std::string resolved;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    const char letter = ascii::Upper(path[0]);
    const std::string drive = SettingText(environment, "RACELOT_DRIVE_", std::string(1, letter));
    if (drive.empty()) {
      throw RuntimeError(error_code::kPathNotFound, 0,
                         std::string("drive ") + letter + ": is not mapped (set RACELOT_DRIVE_" +
                             letter + " to a directory) for " + path);
    }
    resolved = drive;
    while (resolved.size() > 1 && resolved.back() == '/') {
      resolved.pop_back();
    }
    rest.remove_prefix(2);
  } else if (!path.empty() && path[0] == '/') {
    resolved = "/";
  } else {
    resolved = root;
  }
  bool matching = true;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string component(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty()) {
      continue;
    }
    const std::string base = resolved.empty() ? std::string(".") : resolved;
    const std::string joined = base == "/" ? "/" + component : base + "/" + component;
    std::string name = component;
    if (matching && component != "." && component != "..") {
      // As written it is, unless only another user's entry is: then a twin of the door user's
      // or root's goes first, so that a neighbour's spelling never wins over the sysop's.
      const AsWritten as_written = LookAsWritten(joined);
      if (!as_written.trusted) {
        const std::string twin = FindIgnoringCase(base, component, as_written.exists);
        if (!twin.empty()) {
          name = twin;
        } else if (!as_written.exists) {
          matching = false;
        }
      }
    }
    if (resolved.empty()) {
      resolved = name;
    } else if (resolved == "/") {
      resolved += name;
    } else {
      resolved += "/" + name;
    }
  }
  if (resolved.empty()) {
    resolved = ".";
  }
  return resolved;
}

} // namespace platform::file_layer
