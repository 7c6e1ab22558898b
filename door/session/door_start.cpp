// Door start-up: turns the way the BBS started the door (command tail, configuration file,
// environment, drop file) into the filled session record, draws the first status line and opens
// the link. Until the link is open everything goes to the local screen only, so the messages of
// this file are written straight into the local screen model; with "/FD" the caller's connection
// is there from the start, and the failure messages go to the caller too. Rows and columns count
// from 1.
#include "door/session/door_start.h"

#include "door/session/command_line.h"
#include "door/session/door_exit.h"
#include "door/session/drop_files.h"
#include "door/terminal/guards.h"
#include "door/terminal/input.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <algorithm>
#include <optional>
#include <string>

namespace door {

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void LocalLine(Door& door, std::string_view text) {
  auto& screen = door.screen();
  screen.WritePlain(text);
  screen.WritePlain("\r\n");
}

} // namespace

void TellCallerAtStart(Door& door, std::initializer_list<std::string_view> lines) {
  if (!door.session.connection.UseFossil) {
    return;
  }
  try {
    if (!door.link.IsOpen()) {
      platform::LinkSettings settings;
      settings.backend = platform::LinkBackend::kFossil;
      if (door.link.Open(settings) != platform::kFossilPresent) {
        return;
      }
    }
    for (const std::string_view line : lines) {
      if (!door.link.Send(std::string(line) + "\r\n")) {
        return;
      }
    }
  } catch (const platform::RuntimeError&) {
    // No line to the caller after all: the local screen has said it.
  }
}

namespace {

// "ERROR!" in large blinking bright white on red letters with a message under it.
void ErrorBanner(Door& door, std::string_view message) {
  auto& screen = door.screen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  door.console.Beep();
  BigText(door, "ERROR!", "#", 8, 20, PackAttribute(31, 4));
  screen.SetColour(7, 0);
  screen.SetCursor(20, 20);
  screen.WritePlain(message);
  door.console.Refresh();
}

void CheckSystemVersion(Door& door, DosVersionNumber version) {
  const int major = version.major == 0 ? 1 : version.major;
  if (major >= 3) {
    return;
  }
  auto& screen = door.screen();
  door.console.Beep();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  LocalLine(door, "");
  LocalLine(door, "This program requires the use of DOS 3.x and above!!");
  door.console.Beep();
  door.console.Refresh();
  WaitSeconds(door, 3);
  throw SessionEnd{EndReason::kNoDos};
}

void StartLocalSession(Door& door) {
  SessionInfo& s = door.session;
  const platform::LocalTime now = door.clock.Now();
  s.connection.LocalByCommandLine = true;
  s.drop.UserName = "SysOp";
  s.drop.FirstName = "SysOp";
  s.time.LogonMinutesLeft = 999;
  s.drop.TimesOn = 1;
  s.names.BbsName = "Local";
  s.connection.ComPort = 1;
  s.connection.LocalMode = true;
  s.connection.NodeNumber = 1;
  s.terminal.LocalDisplay = true;
  s.time.LogonTime = ascii::TwoDigits(now.hour) + ":" + ascii::TwoDigits(now.minute);
  s.time.LogonMinute = now.hour * 60 + now.minute;
  s.drop.LastDateOn =
      ascii::TwoDigits(now.month) + ascii::TwoDigits(now.day) + ascii::TwoDigits(now.year);
  s.connection.ConnectRate = "LOCAL";
  s.connection.PortRate = "LOCAL";
  s.terminal.AnsiDetected = true;
  s.terminal.ColorOn = true;
}

// Each BBS variable replaces the first occurrence of its token; the value goes in as it is.
// %NODE% (every occurrence) is the node number of the command line's "/N<number>"; without one
// it stays, so that the path the door reports shows what is missing.
void SubstituteTokens(Door& door, std::string& path) {
  if (const int node = door.session.connection.CommandLineNode; node > 0) {
    static constexpr std::string_view kNodeToken = "%NODE%";
    const std::string number = std::to_string(node);
    for (auto at = path.find(kNodeToken); at != std::string::npos;
         at = path.find(kNodeToken, at + number.size())) {
      path.replace(at, kNodeToken.size(), number);
    }
  }
  static constexpr std::string_view kVariables[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
  for (const std::string_view name : kVariables) {
    const std::string token = "%" + std::string(name) + "%";
    if (const auto at = path.find(token); at != std::string::npos) {
      path.replace(at, token.size(), door.environment.Get(std::string(name)));
    }
  }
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

void ReadDropFile(Door& door, platform::TextInput& config) {
  SessionInfo& s = door.session;
  switch (DropFileKindOf(s.connection.DropFilePath)) {
  case kPcboardSys:
    ReadPcboardSys(door);
    break;
  case kUsersSys:
    ReadUsersSys(door);
    break;
  case kDoorSys:
    ReadDoorSys(door);
    break;
  case kCallinfoBbs:
    ReadCallinfo(door);
    break;
  case kDorinfoDef:
    ReadDorinfo(door);
    break;
  case kSfdoorsDat:
    ReadSfdoors(door);
    break;
  case kUserinfoDat: {
    // USERINFO.DAT comes with a DOOR.SYS in the same directory that holds most of the session.
    const std::string userinfo_path = s.connection.DropFilePath;
    s.connection.DropFilePath = userinfo_path.substr(0, userinfo_path.size() - 12) + "DOOR.SYS";
    ReadDoorSys(door);
    s.connection.DropFilePath = userinfo_path;
    ReadUserinfo(door);
    break;
  }
  case kGtuserBbs:
    // GTUSER.BBS names neither port nor node: the configuration file does.
    if (!config.AtEnd()) {
      s.connection.ComPortText = config.ReadLine();
      s.connection.ComPort = LeadingNumber(s.connection.ComPortText);
      if (!config.AtEnd()) {
        s.connection.NodeNumber = LeadingNumber(config.ReadLine());
      }
    }
    if (s.connection.ComPort <= 0) {
      s.connection.ComPort = 1;
    }
    if (s.connection.NodeNumber <= 0) {
      s.connection.NodeNumber = 1;
    }
    ReadGtuser(door);
    break;
  case kTribbsSys:
    ReadTribbs(door);
    break;
  case kDoor32Sys:
    ReadDoor32(door);
    break;
  default:
    UnknownDropFile(door);
  }
}

// Reads the configuration file's lines for the door and the drop file they name. The file stays
// open after them for the game's own line.
void ReadConfiguration(Door& door) {
  SessionInfo& s = door.session;
  if (s.connection.CommandTail.empty()) {
    s.visit.StartFailure = "no configuration file on the command line";
    ErrorBanner(door, "No Configuration file has been specified!");
    WaitSeconds(door, 3);
    throw ProgramEnd{};
  }
  door.config_file = door.files.OpenText(s.connection.CommandTail);
  platform::TextInput& config = *door.config_file;
  const std::string drop_file_line = config.ReadLine();
  s.names.BbsName = config.ReadLine();
  s.names.SysopFirstName = config.ReadLine();
  s.names.SysopLastName = config.ReadLine();

  s.connection.DropFilePath = ascii::Upper(ascii::Trim(drop_file_line, ascii::kSpaceAndTab));
  SubstituteTokens(door, s.connection.DropFilePath);
  s.names.BbsName = ascii::Trim(s.names.BbsName, ascii::kSpaceAndTab);
  s.names.SysopFirstName = ascii::Trim(s.names.SysopFirstName, ascii::kSpaceAndTab);
  s.names.SysopLastName = ascii::Trim(s.names.SysopLastName, ascii::kSpaceAndTab);
  s.names.SysopName = s.names.SysopFirstName + " " + s.names.SysopLastName;

  ReadDropFile(door, config);
}

void OpenLink(Door& door) {
  SessionInfo& s = door.session;
  s.connection.OpenedLinkSettings = LinkSettingsFor(s);
  const int status = door.link.Open(s.connection.OpenedLinkSettings);
  if (s.connection.UseFossil) {
    s.connection.FossilStatus = status;
    if (s.connection.FossilStatus != platform::kFossilPresent) {
      ClearScreen(door, 0);
      Show(
          door, "Fossil driver not initialized!",
          {.fg = 12, .bg = 0, .blink = true, .row = 10, .col = 1, .newline = true, .centre = true});
      WaitSeconds(door, 5);
      throw SessionEnd{EndReason::kNoFossil};
    }
  }
  s.connection.CarrierEventArmed = true;
}

enum class CharsetChoice {
  kAuto,
  kCp437,
  kUtf8,
};

// RACELOT_CHARSET: "cp437" or "utf8" (any letter case) force the set; anything else leaves it to
// the probe.
CharsetChoice CharsetChoiceOf(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (value == "cp437") {
    return CharsetChoice::kCp437;
  }
  if (value == "utf8") {
    return CharsetChoice::kUtf8;
  }
  return CharsetChoice::kAuto;
}

struct PositionAnswer {
  int row = 0;
  int col = 0;
};

// Finds ESC [ row ; col R in the characters as they come; anything else in between starts the
// search afresh. Notes every "[" on the way.
class PositionAnswerReader {
public:
  // True when `c` ends a whole answer.
  bool Take(int c) {
    bracket_seen_ = bracket_seen_ || c == '[';
    const bool digit = c >= '0' && c <= '9';
    if (c == 0x1B) {
      state_ = kAfterEsc;
    } else if (state_ == kAfterEsc && c == '[') {
      state_ = kRow;
      answer_ = {};
    } else if ((state_ == kRow || state_ == kCol) && digit) {
      int& number = state_ == kRow ? answer_.row : answer_.col;
      number = std::min(number * 10 + (c - '0'), 9999);
    } else if (state_ == kRow && c == ';') {
      state_ = kCol;
    } else if (state_ == kCol && c == 'R') {
      state_ = kIdle;
      return true;
    } else {
      state_ = kIdle;
    }
    return false;
  }
  bool BracketSeen() const { return bracket_seen_; }
  const PositionAnswer& Answer() const { return answer_; }

private:
  enum State { kIdle, kAfterEsc, kRow, kCol };
  State state_ = kIdle;
  PositionAnswer answer_;
  bool bracket_seen_ = false;
};

// Reads the link until a whole position answer has come, for at most the seconds that
// WaitSeconds would pause (18 ticks of the PC timer each). `bracket` says whether a "[" came.
std::optional<PositionAnswer> AwaitPositionAnswer(Door& door, int seconds, bool& bracket) {
  const std::int64_t target = platform::TickCount(door.clock) + 18LL * seconds;
  PositionAnswerReader reader;
  for (;;) {
    while (door.link.CharWaiting()) {
      if (reader.Take(door.link.ReadChar())) {
        bracket = true;
        return reader.Answer();
      }
    }
    bracket = reader.BracketSeen();
    // A line that has gone can bring no answer; the next send ends the session.
    if (platform::TickCount(door.clock) >= target || door.link.CarrierLost()) {
      return std::nullopt;
    }
    const std::int64_t target_ms = (target * 10000 + 181) / 182;
    const std::int64_t wait_ms = target_ms - door.clock.MonotonicMs();
    door.clock.WaitForInput(door.link.WaitDescriptor(), -1, wait_ms > 0 ? wait_ms : 1);
  }
}

// The terminal's character set from how far one character moves its cursor: at column 1 the two
// bytes of "é" in UTF-8 (C3 A9; neither is a C1 control), then a position request. A UTF-8
// terminal shows one character and answers column 2; a CP437 terminal shows "├⌐" and answers
// column 3, as does any terminal of one byte a character. Two blanks and a CR wipe the probe
// before the first screen is drawn; no answer keeps CP437.
platform::Charset ProbeCharset(Door& door) {
  SessionInfo& s = door.session;
  LinkSend(door, "\r\xC3\xA9" + s.terminal.EscChar + "[6n");
  bool bracket = false;
  const std::optional<PositionAnswer> answer = AwaitPositionAnswer(door, 2, bracket);
  LinkSend(door, "\r  \r");
  door.link.FlushInput();
  return answer && answer->col == 2 ? platform::Charset::kUtf8 : platform::Charset::kCp437;
}

} // namespace

DosVersionNumber DosVersion() {
  return {6, 22};
}

int DropFileKindOf(std::string_view path) {
  // Tested in this order; the first that holds wins. DOOR32.SYS comes last: no path that ends in
  // it can meet an earlier test, so it never takes another format's file.
  if (path.ends_with("PCBOARD.SYS")) {
    return kPcboardSys;
  }
  if (path.ends_with("USERS.SYS")) {
    return kUsersSys;
  }
  if (path.ends_with("DOOR.SYS")) {
    return kDoorSys;
  }
  if (path.ends_with("CALLINFO.BBS")) {
    return kCallinfoBbs;
  }
  if (Contains(path.substr(path.size() > 12 ? path.size() - 12 : 0), "DORINFO")) {
    return kDorinfoDef;
  }
  if (path.ends_with("SFDOORS.DAT")) {
    return kSfdoorsDat;
  }
  if (path.ends_with("USERINFO.DAT")) {
    return kUserinfoDat;
  }
  if (path.ends_with("GTUSER.BBS")) {
    return kGtuserBbs;
  }
  if (path.ends_with("TRIBBS.SYS")) {
    return kTribbsSys;
  }
  if (path.ends_with("DOOR32.SYS")) {
    return kDoor32Sys;
  }
  return kNoDropFile;
}

void DoorStart(Door& door, std::string_view command_tail) {
  DoorStart(door, command_tail, DosVersion());
}

void DoorStart(Door& door, std::string_view command_tail, DosVersionNumber version) {
  SessionInfo& s = door.session;
  CheckSystemVersion(door, version);

  s.time.SysopTimeAdjust = 0;
  s.terminal.CrLf = "\r\n";
  s.terminal.EscChar = "\x1b";
  s.terminal.SpaceChar = " ";

  const platform::LocalTime now = door.clock.Now();
  s.time.StartMinute = now.hour * 60 + now.minute;
  s.time.LastKeySecond = SecondsOfDay(door);
  s.terminal.CursorRow = 1;
  s.terminal.CursorCol = 1;

  const CommandLine line = ParseCommandTail(command_tail);
  s.connection.CommandTail = line.first_word;
  s.connection.CommandLineNode = line.node;
  s.connection.Irq =
      line.irq_from_environment ? LeadingNumber(door.environment.Get("IRQ")) : line.irq;
  // LOCAL wins: the sysop's game on the door's own terminal, whatever else the tail says.
  s.connection.UseFossil = line.CallerOnStdio();

  if (line.local) {
    StartLocalSession(door);
  } else {
    s.connection.CommandTail = ascii::Trim(s.connection.CommandTail, ascii::kSpaceAndTab);
    ReadConfiguration(door);
  }

  if (s.drop.FirstName.empty()) {
    if (const auto blank = s.drop.UserName.find(' '); blank != std::string::npos) {
      s.drop.FirstName = s.drop.UserName.substr(0, blank);
    }
  }
  // A BBS on Linux starts a door on the caller's connection and writes a local port or rate
  // into the drop file for it, with "/FD" or without: a drop file that names no COM port is a
  // caller on the door's standard input and output. Only LOCAL is the sysop's own game.
  if (s.connection.LocalByCommandLine) {
    s.connection.LocalMode = true;
  } else {
    if (s.connection.ConnectRate == "LOCAL") {
      s.connection.UseFossil = true;
    }
    s.connection.LocalMode = false;
  }
  s.connection.LinkChosen = true;

  StatusLine(door);
  s.terminal.CursorRow = door.screen().CursorRow();
  s.terminal.CursorCol = door.screen().CursorCol();

  if (!s.connection.LocalMode) {
    OpenLink(door);
  }
}

void DetectAnsi(Door& door) {
  SessionInfo& s = door.session;
  const CharsetChoice choice = CharsetChoiceOf(door.environment.Get("RACELOT_CHARSET"));
  s.terminal.Charset =
      choice == CharsetChoice::kUtf8 ? platform::Charset::kUtf8 : platform::Charset::kCp437;
  if (s.connection.LocalMode) {
    s.terminal.AnsiDetected = true;
    return;
  }
  // A terminal that understands ANSI answers the cursor-position request with ESC [ row ; col R.
  // A whole answer ends the wait at once; otherwise any "[" that came during the wait counts.
  bool answered = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    door.link.FlushInput();
    LinkSend(door, s.terminal.EscChar + "[6n");
    bool bracket = false;
    answered = AwaitPositionAnswer(door, 2, bracket).has_value();
    if (answered || bracket) {
      s.terminal.AnsiDetected = true;
      door.link.FlushInput();
      break;
    }
  }
  if (choice == CharsetChoice::kAuto && answered) {
    s.terminal.Charset = ProbeCharset(door);
  }
  door.link.SetCharset(s.terminal.Charset);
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
