// DOOR32.SYS read into the session record and written back.
#include "door/session/drop_door32.h"

#include "door/session/drop_text.h"
#include "platform/runtime_error.h"

namespace door {

using namespace drop;

namespace {

constexpr std::size_t kDoor32Lines = 11;
constexpr std::size_t kDoor32RequiredLines = 9;

[[noreturn]] void Bad(int code, const std::string& what) {
  throw platform::RuntimeError(code, kDoor32ErrorLine, "DOOR32.SYS " + what);
}

// Line 10: what each emulation tells the door. AVATAR terminals need not speak ANSI: the
// ANSI detection decides for them. Unknown values count as plain ASCII (the detection still
// finds an ANSI terminal).
struct Emulation {
  int code;
  bool colour;
  bool ansi;
};
constexpr Emulation kEmulations[] = {
    {0, false, false}, // ASCII
    {1, true, true},   // ANSI
    {2, true, false},  // AVATAR
    {3, true, true},   // RIP (RIP terminals speak ANSI)
    {4, true, true},   // max graphics
};

} // namespace

void ParseDoor32(SessionInfo& s, const std::vector<std::string>& raw,
                 const platform::LocalTime& now) {
  const DropLines line(raw, kDoor32Lines);
  if (line.size() < kDoor32RequiredLines) {
    Bad(platform::error_code::kInputPastEnd,
        "has " + std::to_string(line.size()) + " lines; lines 1 to 9 are needed");
  }
  const std::string& type = line[1];
  const std::string& handle_text = line[2];
  const int handle = IntNumber(handle_text);
  const int baud = IntNumber(line[3]);
  s.connection.ComPortText = handle_text;
  s.connection.ComPort = 0;
  s.connection.SocketHandle = -1;
  if (s.connection.UseFossil) {
    // With "/FD" the caller is on standard input and output whatever lines 1 and 2 say: a BBS
    // that runs its doors on a pseudo-terminal writes comm type 2 and handle -1 all the same.
    s.connection.ConnectRate = baud > 0      ? NumberText(baud)
                               : type == "2" ? "TELNET"
                               : type == "1" ? "SERIAL"
                                             : "LOCAL";
  } else if (type == "2") {
    if (!IsWholeNumber(handle_text) || handle < 0) {
      Bad(platform::error_code::kIllegalFunctionCall,
          "line 2: socket handle \"" + handle_text + "\" is not a descriptor number");
    }
    s.connection.SocketHandle = handle;
    s.connection.ConnectRate = baud > 0 ? NumberText(baud) : "TELNET";
  } else if (type == "1") {
    if (!IsWholeNumber(handle_text) || handle < 1 || handle > 15) {
      Bad(platform::error_code::kIllegalFunctionCall,
          "line 2: serial handle \"" + handle_text + "\" is not a COM port number 1 to 15");
    }
    s.connection.ComPort = handle;
    s.connection.ConnectRate = baud > 0 ? NumberText(baud) : "SERIAL";
  } else if (type == "0") {
    // Comm type 0: no COM port; start-up puts the caller on standard input and output.
    s.connection.ConnectRate = "LOCAL";
  } else {
    Bad(platform::error_code::kIllegalFunctionCall,
        "line 1: comm type \"" + type + "\" is not 0 (local), 1 (serial) or 2 (telnet)");
  }
  s.connection.PortRate = s.connection.ConnectRate;
  s.drop.UserRecordNo = IntNumber(line[5]);
  s.drop.UserName = line[6].empty() ? line[7] : line[6];
  s.drop.AliasName = line[7];
  s.drop.SecurityLevel = Number(line[8]);
  const std::string& minutes = line[9];
  const int minutes_left = IntNumber(minutes);
  if (!IsWholeNumber(minutes) || minutes_left < 0 || minutes_left > kDoor32MaxMinutes) {
    Bad(platform::error_code::kIllegalFunctionCall, "line 9: minutes left \"" + minutes +
                                                        "\" is not a number from 0 to " +
                                                        std::to_string(kDoor32MaxMinutes));
  }
  s.time.LogonMinutesLeft = minutes_left;
  s.terminal.ColorOn = false;
  s.terminal.AnsiDetected = false;
  if (line.Has(10)) {
    const int emulation = IntNumber(line[10]);
    for (const Emulation& e : kEmulations) {
      if (e.code == emulation && IsWholeNumber(line[10])) {
        s.terminal.ColorOn = e.colour;
        s.terminal.AnsiDetected = e.ansi;
      }
    }
  }
  const int node = line.Has(11) ? IntNumber(line[11]) : 0;
  s.connection.NodeNumber = node <= 0 ? 1 : node;
  LogonFromClock(s, now);
  s.drop.TimesOn = 1;
  s.drop.LastDateOn = "01-01-80"; // the file carries no date of the last call
  s.terminal.LocalDisplay = true;
  s.connection.DropFileKind = kDoor32SysKind;
}

} // namespace door
