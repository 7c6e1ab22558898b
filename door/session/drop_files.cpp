// The file side of the drop-file formats: check that the file is there, read it through the
// file layer, hand the lines or bytes to the format's parser, and at exit write what the
// format's writer gives back. Each format's registry entry stands after its reader and writer;
// the registry lists them at the end. Screen rows and columns count from 1.
#include "door/session/drop_files.h"
#include "door/session/drop_files_internal.h"

#include "door/session/command_line.h"
#include "door/session/door_exit.h"
#include "door/session/door_start.h"
#include "door/session/drop_choice.h"
#include "door/session/drop_door32.h"
#include "door/session/drop_doorsys.h"
#include "door/session/drop_dorinfo.h"
#include "door/session/drop_pcboard.h"
#include "door/session/drop_text.h"
#include "door/terminal/guards.h"
#include "door/terminal/screen_primitives.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <array>

namespace door {

namespace {

// The drop file's lines up to a Ctrl-Z; what the BBS wrote past one is kept for the write-back.
std::vector<std::string> ReadDropLines(Door& door, int code) {
  const std::string& path = door.session.connection.DropFilePath;
  CheckDropFile(door, path, code);
  drop::DropFileText text = drop::SplitDropFile(door.files.ReadBytes(path));
  door.session.drop.Cut = std::move(text.cut);
  return std::move(text.lines);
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
    path = s.connection.DropFileKind == kUsersSysKind
               ? Beside(s.connection.DropFilePath, 9, "PCBOARD.DAT")
               : Beside(s.connection.DropFilePath, 3, "DAT");
  }
  s.drop.UsersFilePath =
      PcboardDatUsersFile(drop::SplitDropFile(door.files.ReadBytes(path)).lines, code);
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

// Every text format's write-back: the lines its formatter gives, in place of the file read. A
// file cut short by a Ctrl-Z gets back the lines it held past the cut as they stood: the door
// never read them, so it has no values of its own for them.
template <std::vector<std::string> (*Format)(const SessionInfo&)> void WriteLinesOf(Door& door) {
  const SessionInfo& s = door.session;
  if (s.drop.Cut.Rest.empty()) {
    door.files.WriteLines(s.connection.DropFilePath, Format(s));
  } else {
    door.files.WriteBytes(s.connection.DropFilePath, drop::DropFileBytes(Format(s), s.drop.Cut));
  }
}

} // namespace

// PCBOARD.SYS, with PCBOARD.DAT and the caller's record of the PCBoard user file.

void ReadPcboardSys(Door& door) {
  SessionInfo& s = door.session;
  s.connection.DropFileKind = kPcboardSysKind;
  CheckDropFile(door, s.connection.DropFilePath, kPcboardSysErrorLine);
  ParsePcboardSys(s, ToRecord(door.files.ReadBytes(s.connection.DropFilePath)), kPcboardSysKind);
  EndWhenNoCaller(s);
  ReadPcboardDat(door, kPcboardSysErrorLine);
  ReadPcbUser(door, kPcboardSysErrorLine);
}

namespace {

void WritePcboardSys(Door& door) {
  const SessionInfo& s = door.session;
  // Both images are built before anything is written: a value that does not fit leaves both
  // files as the BBS left them.
  const RecordBytes user = FormatPcbUser(s, kPcboardSysErrorLine);
  const RecordBytes sys = FormatPcboardSys(s, kPcboardSysKind);
  door.files.WriteAt(s.drop.UsersFilePath, (s.drop.UserRecordNo - 1) * std::int64_t{kPcbUserSize},
                     AsBytes(user));
  door.files.WriteAt(s.connection.DropFilePath, 0, AsBytes(sys));
}

constexpr DropFormat kPcboardSysFormat = {.name = "PCBOARD.SYS",
                                          .kind = kPcboardSysKind,
                                          .read = ReadPcboardSys,
                                          .write = WritePcboardSys,
                                          .error_line = kPcboardSysErrorLine,
                                          .sysop_marks = true};

} // namespace

// USERS.SYS, always with a PCBOARD.SYS in the same directory.

void ReadUsersSys(Door& door) {
  SessionInfo& s = door.session;
  s.connection.DropFileKind = kUsersSysKind;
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
  ParsePcboardSys(s, ToRecord(door.files.ReadBytes(pcboard_sys)), kUsersSysKind);
  EndWhenNoCaller(s);
  ReadPcboardDat(door, kUsersSysErrorLine);
  ReadPcbUser(door, kUsersSysErrorLine);
  ParseUsersSys(s, ToRecord(door.files.ReadBytes(s.connection.DropFilePath)));
}

namespace {

void WriteUsersSys(Door& door) {
  const SessionInfo& s = door.session;
  const RecordBytes user = FormatPcbUser(s, kUsersSysErrorLine);
  const RecordBytes sys = FormatPcboardSys(s, kUsersSysKind);
  const RecordBytes users = FormatUsersSys(s, door.clock.Now());
  door.files.WriteAt(s.drop.UsersFilePath, (s.drop.UserRecordNo - 1) * std::int64_t{kPcbUserSize},
                     AsBytes(user));
  door.files.WriteAt(PcboardSysBesideUsersSys(s), 0, AsBytes(sys));
  door.files.WriteAt(s.connection.DropFilePath, 0, AsBytes(users));
}

constexpr DropFormat kUsersSysFormat = {.name = "USERS.SYS",
                                        .kind = kUsersSysKind,
                                        .read = ReadUsersSys,
                                        .write = WriteUsersSys,
                                        .error_line = kUsersSysErrorLine,
                                        .sysop_marks = true};

} // namespace

// DOOR.SYS.

void ReadDoorSys(Door& door) {
  ParseDoorSys(door.session, ReadDropLines(door, kDoorSysErrorLine), door.clock.Now());
}

namespace {

constexpr DropFormat kDoorSysFormat = {.name = "DOOR.SYS",
                                       .kind = kDoorSysKind,
                                       .read = ReadDoorSys,
                                       .write = WriteLinesOf<FormatDoorSys>,
                                       .error_line = kDoorSysErrorLine};

} // namespace

// CALLINFO.BBS.

void ReadCallinfo(Door& door) {
  ParseCallinfo(door.session, ReadDropLines(door, kCallinfoErrorLine));
}

namespace {

constexpr DropFormat kCallinfoFormat = {.name = "CALLINFO.BBS",
                                        .kind = kCallinfoBbsKind,
                                        .read = ReadCallinfo,
                                        .write = WriteLinesOf<FormatCallinfo>,
                                        .error_line = kCallinfoErrorLine};

} // namespace

// DORINFOx.DEF: any name whose last 12 characters hold DORINFO; the character after it is the
// node.

void ReadDorinfo(Door& door) {
  const auto lines = ReadDropLines(door, kDorinfoErrorLine);
  ParseDorinfo(door.session, lines, door.session.connection.DropFilePath, door.clock.Now());
}

namespace {

constexpr DropFormat kDorinfoFormat = {.name = "DORINFOx.DEF",
                                       .chosen_by = "DORINFO",
                                       .test = NameTest::kInLastTwelve,
                                       .kind = kDorinfoDefKind,
                                       .read = ReadDorinfo,
                                       .write = WriteLinesOf<FormatDorinfo>,
                                       .error_line = kDorinfoErrorLine};

} // namespace

// SFDOORS.DAT.

void ReadSfdoors(Door& door) {
  ParseSfdoors(door.session, ReadDropLines(door, kSfdoorsErrorLine), door.clock.Now());
}

namespace {

constexpr DropFormat kSfdoorsFormat = {.name = "SFDOORS.DAT",
                                       .kind = kSfdoorsDatKind,
                                       .read = ReadSfdoors,
                                       .write = WriteLinesOf<FormatSfdoors>,
                                       .error_line = kSfdoorsErrorLine};

} // namespace

// USERINFO.DAT, which comes with a DOOR.SYS in the same directory that holds most of the
// session. Only USERINFO.DAT is written back.

void ReadUserinfo(Door& door) {
  ParseUserinfo(door.session, ReadDropLines(door, kUserinfoErrorLine));
}

namespace {

void ReadDoorSysThenUserinfo(Door& door) {
  SessionInfo& s = door.session;
  const std::string userinfo_path = s.connection.DropFilePath;
  s.connection.DropFilePath = Beside(userinfo_path, 12, "DOOR.SYS");
  ReadDoorSys(door);
  s.connection.DropFilePath = userinfo_path;
  ReadUserinfo(door);
}

constexpr DropFormat kUserinfoFormat = {.name = "USERINFO.DAT",
                                        .kind = kUserinfoDatKind,
                                        .read = ReadDoorSysThenUserinfo,
                                        .write = WriteLinesOf<FormatUserinfo>,
                                        .error_line = kUserinfoErrorLine};

} // namespace

// GTUSER.BBS, which names neither port nor node: the configuration file's lines after the
// door's four do. It is not written back.

void ReadGtuser(Door& door) {
  ParseGtuser(door.session, ReadDropLines(door, kGtuserErrorLine), door.clock.Now());
}

namespace {

void ReadPortAndNodeThenGtuser(Door& door) {
  SessionInfo& s = door.session;
  if (platform::TextInput* config = door.config_file.get(); config != nullptr && !config->AtEnd()) {
    s.connection.ComPortText = config->ReadLine();
    s.connection.ComPort = LeadingNumber(s.connection.ComPortText);
    if (!config->AtEnd()) {
      s.connection.NodeNumber = LeadingNumber(config->ReadLine());
    }
  }
  if (s.connection.ComPort <= 0) {
    s.connection.ComPort = 1;
  }
  if (s.connection.NodeNumber <= 0) {
    s.connection.NodeNumber = 1;
  }
  ReadGtuser(door);
}

constexpr DropFormat kGtuserFormat = {.name = "GTUSER.BBS",
                                      .kind = kGtuserBbsKind,
                                      .read = ReadPortAndNodeThenGtuser,
                                      .error_line = kGtuserErrorLine};

} // namespace

// TRIBBS.SYS.

void ReadTribbs(Door& door) {
  ParseTribbs(door.session, ReadDropLines(door, kTribbsErrorLine), door.clock.Now());
}

namespace {

constexpr DropFormat kTribbsFormat = {.name = "TRIBBS.SYS",
                                      .kind = kTribbsSysKind,
                                      .read = ReadTribbs,
                                      .write = WriteLinesOf<FormatTribbs>,
                                      .error_line = kTribbsErrorLine};

} // namespace

// DOOR32.SYS. BBS programs do not read it back.

void ReadDoor32(Door& door) {
  ParseDoor32(door.session, ReadDropLines(door, kDoor32ErrorLine), door.clock.Now());
}

namespace {

constexpr DropFormat kDoor32Format = {.name = "DOOR32.SYS",
                                      .kind = kDoor32SysKind,
                                      .read = ReadDoor32,
                                      .error_line = kDoor32ErrorLine};

// The registry. DOOR32.SYS comes last: no path that ends in it can meet an earlier test, so it
// never takes another format's file.
constexpr std::array kDropFormats = {
    &kPcboardSysFormat, &kUsersSysFormat, &kDoorSysFormat, &kCallinfoFormat, &kDorinfoFormat,
    &kSfdoorsFormat,    &kUserinfoFormat, &kGtuserFormat,  &kTribbsFormat,   &kDoor32Format,
};

} // namespace

std::span<const DropFormat* const> DropFormats() {
  return kDropFormats;
}

const DropFormat* DropFormatOf(std::string_view drop_file_path) {
  // DOS names are case-blind: "door.sys" names a DOOR.SYS.
  const std::string upper = ascii::Upper(drop_file_path);
  const std::string_view path = upper;
  for (const DropFormat* format : kDropFormats) {
    const std::string_view name = format->chosen_by.empty() ? format->name : format->chosen_by;
    const bool chosen = format->test == NameTest::kEndsWith
                            ? path.ends_with(name)
                            : path.substr(path.size() > 12 ? path.size() - 12 : 0).find(name) !=
                                  std::string_view::npos;
    if (chosen) {
      return format;
    }
  }
  return nullptr;
}

const DropFormat* DropFormatOfKind(int kind) {
  for (const DropFormat* format : kDropFormats) {
    if (format->kind == kind) {
      return format;
    }
  }
  return nullptr;
}

std::string DropFormatNames() {
  std::string names;
  for (std::size_t i = 0; i < kDropFormats.size(); ++i) {
    if (i > 0) {
      names += i + 1 == kDropFormats.size() ? " or " : ", ";
    }
    names += kDropFormats[i]->name;
  }
  return names;
}

namespace {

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

// A kind number that no reader gives and that the write-back passes over.
constexpr int kUnusedKind = 5;

} // namespace

void WriteDropFile(Door& door) {
  const int kind = door.session.connection.DropFileKind;
  const DropFormat* format = DropFormatOfKind(kind);
  if (format == nullptr) {
    if (kind != kUnusedKind) {
      ShowWriteError(door);
    }
    return;
  }
  if (format->write != nullptr) {
    format->write(door);
  }
}

} // namespace door
