// The file side of the drop-file readers and writers: check that the file is there, read it
// through the file layer, hand the lines or bytes to the format's parser, and at exit write what
// the format's writer gives back. Screen rows and columns count from 1.
#include "door/session/drop_files.h"

#include "door/session/door_exit.h"
#include "door/session/door_start.h"
#include "door/session/drop_door32.h"
#include "door/session/drop_doorsys.h"
#include "door/session/drop_dorinfo.h"
#include "door/session/drop_pcboard.h"
#include "door/session/drop_text.h"
#include "door/terminal/guards.h"
#include "door/terminal/screen_primitives.h"
#include "platform/runtime_error.h"

namespace door {

namespace {

// The one place where the lines of every text drop file (and PCBOARD.DAT) are read.
std::vector<std::string> ReadTextLines(Door& door, const std::string& path) {
  std::vector<std::string> lines = door.files.ReadLines(path);
  for (std::string& line : lines) {
    line = drop::DropLineText(line);
  }
  return lines;
}

std::vector<std::string> ReadDropLines(Door& door, int code) {
  const std::string& path = door.session.connection.DropFilePath;
  CheckDropFile(door, path, code);
  return ReadTextLines(door, path);
}

RecordBytes ToRecord(const std::string& bytes) {
  return RecordBytes(bytes.begin(), bytes.end());
}

std::string_view AsBytes(const RecordBytes& record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

// The path with its last `count` characters replaced (PCBOARD.SYS beside USERS.SYS).
std::string Beside(const std::string& path, std::size_t count, std::string_view name) {
  return path.substr(0, path.size() >= count ? path.size() - count : 0) + std::string(name);
}

std::string PcboardSysBesideUsersSys(const SessionInfo& s) {
  return Beside(s.connection.DropFilePath, 9, "PCBOARD.SYS");
}

// A PCBOARD.SYS whose connect speed is blank is the BBS saying there is no caller: the door
// ends at once, writing nothing back.
void EndWhenNoCaller(SessionInfo& s) {
  if (s.connection.ConnectRate.empty()) {
    s.visit.StartFailure = "PCBOARD.SYS names no caller (its connect speed is blank)";
    throw ProgramEnd{};
  }
}

void ReadPcboardDat(Door& door, int code) {
  SessionInfo& s = door.session;
  std::string path = door.environment.Get("PCBDAT");
  if (path.empty()) {
    path = s.connection.DropFileKind == kUsersSys
               ? Beside(s.connection.DropFilePath, 9, "PCBOARD.DAT")
               : Beside(s.connection.DropFilePath, 3, "DAT");
  }
  s.drop.UsersFilePath = PcboardDatUsersFile(ReadTextLines(door, path), code);
}

// The caller's record of the PCBoard user file, numbered from 1.
void ReadPcbUser(Door& door, int code) {
  SessionInfo& s = door.session;
  const std::string bytes = door.files.ReadBytes(s.drop.UsersFilePath);
  const std::int64_t offset = (static_cast<std::int64_t>(s.drop.UserRecordNo) - 1) *
                              static_cast<std::int64_t>(kPcbUserSize);
  if (s.drop.UserRecordNo < 1 ||
      offset + static_cast<std::int64_t>(kPcbUserSize) > static_cast<std::int64_t>(bytes.size())) {
    throw platform::RuntimeError(platform::error_code::kBadRecordNumber, code,
                                 "the PCBoard user file has no record " +
                                     std::to_string(s.drop.UserRecordNo));
  }
  const auto start = bytes.begin() + offset;
  ParsePcbUser(s, RecordBytes(start, start + static_cast<std::ptrdiff_t>(kPcbUserSize)),
               s.connection.DropFileKind);
}

void WritePcboardSys(Door& door) {
  const SessionInfo& s = door.session;
  // Both images are built before anything is written: a value that does not fit leaves both
  // files as the BBS left them.
  const RecordBytes user = FormatPcbUser(s, kPcboardSysCode);
  const RecordBytes sys = FormatPcboardSys(s, kPcboardSys);
  door.files.WriteAt(s.drop.UsersFilePath, (s.drop.UserRecordNo - 1) * std::int64_t{kPcbUserSize},
                     AsBytes(user));
  door.files.WriteAt(s.connection.DropFilePath, 0, AsBytes(sys));
}

void WriteUsersSys(Door& door) {
  const SessionInfo& s = door.session;
  const RecordBytes user = FormatPcbUser(s, kUsersSysCode);
  const RecordBytes sys = FormatPcboardSys(s, kUsersSys);
  const RecordBytes users = FormatUsersSys(s, door.clock.Now());
  door.files.WriteAt(s.drop.UsersFilePath, (s.drop.UserRecordNo - 1) * std::int64_t{kPcbUserSize},
                     AsBytes(user));
  door.files.WriteAt(PcboardSysBesideUsersSys(s), 0, AsBytes(sys));
  door.files.WriteAt(s.connection.DropFilePath, 0, AsBytes(users));
}

// The exit found no drop file to write back to.
void ShowWriteError(Door& door) {
  auto& screen = door.screen();
  door.console.Beep();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  BigText(door, "ERROR!", "#", 8, 20, PackAttribute(31, 4));
  screen.SetColour(7, 0);
  screen.SetCursor(20, 20);
  screen.WritePlain("Error writing System File!!");
  door.console.Refresh();
  WaitSeconds(door, 4);
}

} // namespace

void ReadPcboardSys(Door& door) {
  SessionInfo& s = door.session;
  s.connection.DropFileKind = kPcboardSys;
  CheckDropFile(door, s.connection.DropFilePath, kPcboardSysCode);
  ParsePcboardSys(s, ToRecord(door.files.ReadBytes(s.connection.DropFilePath)), kPcboardSys);
  EndWhenNoCaller(s);
  ReadPcboardDat(door, kPcboardSysCode);
  ReadPcbUser(door, kPcboardSysCode);
}

void ReadUsersSys(Door& door) {
  SessionInfo& s = door.session;
  s.connection.DropFileKind = kUsersSys;
  const std::string pcboard_sys = PcboardSysBesideUsersSys(s);
  if (door.files.Size(pcboard_sys) < static_cast<std::int64_t>(kPcbSysSize)) {
    // Start-up has not opened the link yet: the message is the sysop's.
    door.console.Beep();
    s.visit.StartFailure = "PCBOARD.SYS beside USERS.SYS is missing or short: " + pcboard_sys;
    door.screen().WritePlain("Error reading PCBOARD.SYS\r\n");
    door.console.Refresh();
    TellCallerAtStart(door, {"Error reading PCBOARD.SYS"});
    PauseUnlessKey(door, 4);
    throw ProgramEnd{};
  }
  ParsePcboardSys(s, ToRecord(door.files.ReadBytes(pcboard_sys)), kUsersSys);
  EndWhenNoCaller(s);
  ReadPcboardDat(door, kUsersSysCode);
  ReadPcbUser(door, kUsersSysCode);
  ParseUsersSys(s, ToRecord(door.files.ReadBytes(s.connection.DropFilePath)));
}

void ReadDoorSys(Door& door) {
  ParseDoorSys(door.session, ReadDropLines(door, kDoorSysCode), door.clock.Now());
}

void ReadCallinfo(Door& door) {
  ParseCallinfo(door.session, ReadDropLines(door, kCallinfoCode));
}

void ReadUserinfo(Door& door) {
  ParseUserinfo(door.session, ReadDropLines(door, kUserinfoCode));
}

void ReadDorinfo(Door& door) {
  const auto lines = ReadDropLines(door, kDorinfoCode);
  ParseDorinfo(door.session, lines, door.session.connection.DropFilePath, door.clock.Now());
}

void ReadSfdoors(Door& door) {
  ParseSfdoors(door.session, ReadDropLines(door, kSfdoorsCode), door.clock.Now());
}

void ReadGtuser(Door& door) {
  ParseGtuser(door.session, ReadDropLines(door, kGtuserCode), door.clock.Now());
}

void ReadTribbs(Door& door) {
  ParseTribbs(door.session, ReadDropLines(door, kTribbsCode), door.clock.Now());
}

void ReadDoor32(Door& door) {
  ParseDoor32(door.session, ReadDropLines(door, kDoor32Code), door.clock.Now());
}

void WriteDropFile(Door& door) {
  const SessionInfo& s = door.session;
  const auto write_lines = [&](const std::vector<std::string>& lines) {
    door.files.WriteLines(s.connection.DropFilePath, lines);
  };
  switch (s.connection.DropFileKind) {
  case kPcboardSys:
    WritePcboardSys(door);
    break;
  case kUsersSys:
    WriteUsersSys(door);
    break;
  case kDoorSys:
    write_lines(FormatDoorSys(s));
    break;
  case kCallinfoBbs:
    write_lines(FormatCallinfo(s));
    break;
  case kDorinfoDef:
    write_lines(FormatDorinfo(s));
    break;
  case kSfdoorsDat:
    write_lines(FormatSfdoors(s));
    break;
  case kUserinfoDat:
    write_lines(FormatUserinfo(s));
    break; // the DOOR.SYS read with it stays
  case kTribbsSys:
    write_lines(FormatTribbs(s));
    break;
  case 5:          // a kind number no reader gives
  case kGtuserBbs: // GTUSER.BBS and DOOR32.SYS are not read back by the BBS
  case kDoor32Sys:
    break;
  default:
    ShowWriteError(door);
    break;
  }
}

} // namespace door
