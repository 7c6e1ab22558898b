// Choosing and reading the drop file. Start-up has not opened the link yet, so the messages of
// this file are written straight into the local screen model (and, with "/FD", to the caller as
// plain lines). Rows and columns count from 1.
#include "door/session/drop_choice.h"
#include "door/session/drop_choice_internal.h"

#include "door/session/configuration.h"
#include "door/session/door_exit.h"
#include "door/session/door_start.h"
#include "door/session/drop_files.h"
#include "door/terminal/guards.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <string>
#include <vector>

namespace door {

namespace {

constexpr std::string_view kConfigurationErrorLines[] = {
    "Configuration error!  You must specify the path to one of the following:",
    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS",
};

// The formats the classic lines above leave out, as one more line ("or DOOR32.SYS").
std::string OtherFormatsLine() {
  std::string line;
  for (const DropFormat* format : DropFormats()) {
    bool named = false;
    for (const std::string_view classic : kConfigurationErrorLines) {
      named = named || classic.find(format->name) != std::string_view::npos;
    }
    if (!named) {
      line += (line.empty() ? "or " : ", ") + std::string(format->name);
    }
  }
  return line;
}

// Why a path with %NODE% left in it names no file; empty when it has none or /N was given.
std::string NodeTokenHint(const SessionInfo& s) {
  if (s.connection.CommandLineNode > 0 ||
      ascii::Upper(s.connection.DropFilePath).find(kNodeToken) == std::string::npos) {
    return {};
  }
  return "/N<number> is missing from the command line for %NODE% in configuration line 1";
}

void UnknownDropFile(Door& door) {
  SessionInfo& s = door.session;
  const std::string& shown = s.connection.DropFilePath;
  std::string problem;
  if (shown.empty()) {
    problem = "Configuration line 1, the drop file's path, is empty.";
    s.visit.StartFailure =
        "configuration line 1 is empty: it must name the drop file (" + DropFormatNames() + ")";
  } else {
    problem = NodeTokenHint(s);
    s.visit.StartFailure = "configuration line 1 names no drop file the door knows (" +
                           DropFormatNames() + "): " + shown;
    if (!problem.empty()) {
      s.visit.StartFailure += "; " + problem;
    }
  }
  std::vector<std::string> lines = {""};
  lines.insert(lines.end(), std::begin(kConfigurationErrorLines),
               std::end(kConfigurationErrorLines));
  if (const std::string others = OtherFormatsLine(); !others.empty()) {
    lines.push_back(others);
  }
  if (!problem.empty()) {
    lines.push_back(problem);
  }
  door.console.Beep();
  for (const std::string& line : lines) {
    door.screen().WritePlain(line + "\r\n");
  }
  door.console.Refresh();
  TellCallerAtStart(door, lines);
  WaitSeconds(door, 3);
  throw ProgramEnd{};
}

// The names of a path, drive letter and empty names left out; "\" counts as "/".
std::vector<std::string_view> PathNames(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    path.remove_prefix(2);
  }
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const auto end = path.find_first_of("/\\");
    const std::string_view name = path.substr(0, end);
    if (!name.empty()) {
      names.push_back(name);
    }
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return names;
}

// The file the file layer opens for the drop file, when its names differ from the path as
// written (only in letter case: the layer looks a name up case-blind when it does not exist as
// written); empty when they do not or the file is not there.
std::string OpenedUnderAnotherCase(Door& door) {
  const SessionInfo& s = door.session;
  try {
    if (!door.files.Exists(s.connection.DropFilePath)) {
      return {};
    }
    const std::string opened = door.files.Resolve(s.connection.DropFilePath);
    const auto written = PathNames(s.connection.DropFilePath);
    const auto found = PathNames(opened);
    // The opened path may have more names in front (a drive's folder, the door's own folder).
    for (std::size_t i = 1; i <= written.size() && i <= found.size(); ++i) {
      if (written[written.size() - i] != found[found.size() - i]) {
        return opened;
      }
    }
  } catch (const platform::RuntimeError&) {
    // No file to name: the reader's check says why.
  }
  return {};
}

} // namespace

void ReadChosenDropFile(Door& door) {
  SessionInfo& s = door.session;
  const DropFormat* format = DropFormatOf(s.connection.DropFilePath);
  if (format == nullptr) {
    UnknownDropFile(door);
  }
  s.connection.DropFileFormat = format;
  s.connection.DropFileOpened = OpenedUnderAnotherCase(door);
  format->read(door);
}

bool FileExists(Door& door, std::string_view name) {
  // The name as a system call takes it: up to a zero byte, as long as the system allows.
  name = name.substr(0, name.find('\0'));
  if (name.empty()) {
    return false;
  }
  return door.files.Exists(name);
}

void CheckDropFile(Door& door, std::string_view path, int code) {
  if (FileExists(door, path)) {
    return;
  }
  const SessionInfo& s = door.session;
  auto& screen = door.screen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  door.console.Beep();
  screen.SetColour(12, 0);
  screen.SetCursor(19, 20);
  screen.WritePlain("Error reading System File!!");
  screen.SetColour(7, 0);
  // An unmapped drive letter is the sysop's to fix: say which setting is missing.
  try {
    door.files.Resolve(path);
  } catch (const platform::RuntimeError& error) {
    screen.SetCursor(21, 1);
    screen.WritePlain(std::string_view(error.what()).substr(0, 80));
  }
  const std::string hint = NodeTokenHint(s);
  if (!hint.empty()) {
    screen.SetCursor(22, 1);
    screen.WritePlain(hint);
  }
  door.console.Refresh();
  TellCallerAtStart(door, {"", "Error reading System File!!"});
  PauseUnlessKey(door, 4);
  // The file layer's own words say why: the path it tried and the system's reason.
  std::string why = "open " + std::string(path) + ": cannot be read";
  try {
    door.files.ReadBytes(path);
  } catch (const platform::RuntimeError& error) {
    why = error.what();
  }
  if (!hint.empty()) {
    why += "; " + hint;
  }
  throw platform::RuntimeError(platform::error_code::kFileNotFound, code, why);
}

} // namespace door
