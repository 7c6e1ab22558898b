// Choosing and reading the drop file. Start-up has not opened the link yet, so the messages of
// this file are written straight into the local screen model (and, with "/FD", to the caller as
// plain lines). Rows and columns count from 1.
#include "door/session/drop_choice.h"

#include "door/session/door_exit.h"
#include "door/session/door_start.h"
#include "door/session/drop_files.h"
#include "door/terminal/guards.h"
#include "platform/runtime_error.h"

#include <string>

namespace door {

namespace {

void LocalLine(Door& door, std::string_view text) {
  auto& screen = door.screen();
  screen.WritePlain(text);
  screen.WritePlain("\r\n");
}

void UnknownDropFile(Door& door) {
  door.session.visit.StartFailure = "configuration line 1 names no drop file the door knows: " +
                                    door.session.connection.DropFilePath;
  door.console.Beep();
  LocalLine(door, "");
  LocalLine(door, "Configuration error!  You must specify the path to one of the following:");
  LocalLine(door, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  LocalLine(door, "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS");
  door.console.Refresh();
  TellCallerAtStart(door,
                    {"", "Configuration error!  You must specify the path to one of the following:",
                     "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                     "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"});
  WaitSeconds(door, 3);
  throw ProgramEnd{};
}

} // namespace

void ReadChosenDropFile(Door& door) {
  SessionInfo& s = door.session;
  const DropFormat* format = DropFormatOf(s.connection.DropFilePath);
  if (format == nullptr) {
    UnknownDropFile(door);
  }
  s.connection.DropFileFormat = format;
  format->read(door);
}

bool FileExists(Door& door, std::string_view name) {
  if (name.empty()) {
    return false;
  }
  // The name as a DOS call took it: at most 79 characters, ended by a zero byte.
  name = name.substr(0, 79);
  name = name.substr(0, name.find('\0'));
  return door.files.Exists(name);
}

void CheckDropFile(Door& door, std::string_view path, int code) {
  if (FileExists(door, path)) {
    return;
  }
  auto& screen = door.screen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  door.console.Beep();
  screen.SetColour(12, 0);
  screen.SetCursor(19, 20);
  screen.WritePlain("Error reading System File!!");
  // An unmapped drive letter is the sysop's to fix: say which setting is missing.
  try {
    door.files.Resolve(path);
  } catch (const platform::RuntimeError& error) {
    screen.SetCursor(21, 1);
    screen.SetColour(7, 0);
    screen.WritePlain(std::string_view(error.what()).substr(0, 80));
  }
  door.console.Refresh();
  TellCallerAtStart(door, {"", "Error reading System File!!"});
  PauseUnlessKey(door, 4);
  // The file layer's own words say why: the path it tried and the system's reason.
  std::string why = "open " + std::string(path) + ": ";
  if (path.size() > 79) {
    why += "longer than the 79 characters a drop-file path may have";
  } else {
    why += "cannot be read";
    try {
      door.files.ReadBytes(path);
    } catch (const platform::RuntimeError& error) {
      why = error.what();
    }
  }
  throw platform::RuntimeError(platform::error_code::kFileNotFound, code, why);
}

} // namespace door
