
// The sysop's status rows (24 and 25 of the local screen), the help page that replaces them, the
// minute counters they show and the sysop's function keys. Rows and columns count from 1. Nothing
// here is ever sent to the caller: the rows are drawn cell by cell on the local screen model.
#include "door/terminal/status_line.h"
#include "door/terminal/status_line_internal.h"

#include "door/terminal/chat.h"
#include "platform/console/keyboard.h"
#include "platform/screen/cp437.h"
#include "platform/text/fields.h"

#include <string>
#include <string_view>

namespace door {

namespace {

// PC attribute bytes of the status rows.
constexpr unsigned char kNodeAttr = 0x4E;  // yellow on red
constexpr unsigned char kTextAttr = 0x70;  // black on white
constexpr unsigned char kBlinkAttr = 0xF0; // blinking black on white

// Writes text on the local screen from (row, col), clipped at column 80; returns the column after
// the text.
int PutText(platform::ScreenModel& screen, int row, int col, std::string_view text,
            unsigned char attr) {
  for (char c : text) {
    if (col > platform::ScreenModel::kCols) {
      break;
    }
    screen.PutCell(row, col++, static_cast<unsigned char>(c), attr);
  }
  return col;
}

void BlankRow(platform::ScreenModel& screen, int row) {
  for (int col = 1; col <= platform::ScreenModel::kCols; ++col) {
    screen.PutCell(row, col, ' ', kTextAttr);
  }
}

// A number right-aligned in 3 places at column 71, or in 4 at column 70 when above 999.
void PutMinutes(platform::ScreenModel& screen, int row, int value) {
  std::string digits = std::to_string(value);
  const int width = value > 999 ? 4 : 3;
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  PutText(screen, row, value > 999 ? 70 : 71, digits, kTextAttr);
}

// Digits with a comma before every group of three ("12,345").
std::string WithThousands(int value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), 1, ',');
  }
  return digits;
}

// The call count as the status row prints it: with thousands separators from 1,000 on, and the
// small counts 0 to 9 as a printed number with its blank before and after.
std::string TimesOnText(int times_on) {
  if (times_on > 9) {
    return WithThousands(times_on);
  }
  return (times_on < 0 ? "" : " ") + std::to_string(times_on) + " ";
}

std::string NodeText(const SessionInfo& session) {
  return std::to_string(session.connection.NodeNumber) +
         (session.connection.NodeNumber < 10 ? " " : "");
}

bool HasSysopMarks(const SessionInfo& session) {
  const DropFormat* format = session.connection.DropFileFormat;
  return format != nullptr && format->sysop_marks;
}

// Back to the door's output area after drawing on the status rows.
void LeaveStatusRows(Door& door) {
  auto& screen = door.screen();
  screen.SetWindow(23);
  screen.SetColour(15, 0);
  screen.SetCursor(door.session.terminal.CursorRow, door.session.terminal.CursorCol);
  screen.ShowCursor(true);
  door.console.Refresh();
}

// The sysop's toggles: on is -1 in the BBS's files, here simply true.
void Toggle(bool& flag) {
  flag = !flag;
}

void ToggleSysopNext(Door& door, const char* mark) {
  SessionInfo& s = door.session;
  if (!HasSysopMarks(s)) {
    return;
  }
  s.drop.SysopNext = s.drop.SysopNext == mark ? " " : mark;
  if (s.terminal.LocalDisplay) {
    StatusLine(door);
  }
}

void ToggleLocalDisplay(Door& door) {
  auto& screen = door.screen();
  if (door.session.terminal.LocalDisplay) {
    door.session.terminal.LocalDisplay = false;
    screen.SetWindow(25);
    screen.SetColour(7, 0);
    screen.SetCursor(1, 1);
    screen.ShowCursor(false);
    screen.ClearScreen();
    door.console.Refresh();
    return;
  }
  door.session.terminal.LocalDisplay = true;
  screen.SetWindow(25);
  BlankRow(screen, 24);
  BlankRow(screen, 25);
  screen.SetColour(7, 0);
  screen.SetWindow(23);
  screen.SetCursor(1, 1);
  screen.ShowCursor(true);
  StatusLine(door);
}

} // namespace

void CountMinutes(Door& door, const platform::LocalTime& now) {
  SessionInfo& s = door.session;
  // Minutes since midnight; a session that crossed midnight counts on past 1439.
  int now_minute = now.hour * 60 + now.minute;
  if (now_minute < s.time.StartMinute) {
    now_minute += 1440;
  }
  s.time.MinutesInDoor = now_minute - s.time.StartMinute;
  s.time.MinutesUsed = now_minute - s.time.LogonMinute;
  if (s.time.MinutesUsed < 0) {
    s.time.MinutesUsed += 1440;
  }
  s.time.MinutesLeft = s.time.LogonMinutesLeft - s.time.SysopTimeAdjust - s.time.MinutesInDoor;
  if (s.time.MinutesLeft < 1) {
    s.time.MinutesLeft = 0;
  }
}

void StatusLine(Door& door) {
  SessionInfo& s = door.session;
  const platform::LocalTime now = door.clock.Now();
  CountMinutes(door, now);
  s.terminal.HelpLineShown = false;
  if (!s.terminal.LocalDisplay) {
    return;
  }

  auto& screen = door.screen();
  screen.ShowCursor(false);
  screen.SetWindow(25);
  BlankRow(screen, 24);
  BlankRow(screen, 25);

  // Row 24: node, connection and caller, the door's title, minutes used, sysop mark, logon time.
  int col = PutText(screen, 24, 1, NodeText(s), kNodeAttr);
  std::string caller = "(" + s.connection.ConnectRate;
  if (!s.connection.LocalMode && s.connection.ErrorCorrected) {
    caller += "E";
  }
  caller += ") " + s.drop.UserName;
  col = PutText(screen, 24, col, caller, kTextAttr);
  const std::string title = s.names.GameTitle + s.names.GameVersion;
  int title_col = (79 - static_cast<int>(title.size())) / 2;
  if (col > title_col) {
    title_col = col + 2;
  }
  PutText(screen, 24, title_col, title, kTextAttr);
  PutMinutes(screen, 24, s.time.MinutesUsed);
  if (HasSysopMarks(s)) {
    PutText(screen, 24, 74, s.drop.SysopNext, kBlinkAttr);
  }
  PutText(screen, 24, 75, s.time.LogonTime, kTextAttr);

  // Row 25: terminal, last call, security, calls and transfers, help hint, minutes left, clock.
  PutText(screen, 25, 1, s.terminal.AnsiDetected ? "G" : "A", kTextAttr);
  PutText(screen, 25, 3, "(" + s.drop.LastDateOn + ")  ", kTextAttr);
  // The number inside "Sec(...)" has no meaning in this door and is always 0.
  PutText(screen, 25, 15, "Sec(0)=" + std::to_string(s.drop.SecurityLevel), kTextAttr);
  PutText(screen, 25, 27,
          "Times On=" + TimesOnText(s.drop.TimesOn) + "  Up:Dn=" + std::to_string(s.drop.Uploads) +
              ":" + std::to_string(s.drop.Downloads),
          kTextAttr);
  PutText(screen, 25, 60, "HOME=Help", kTextAttr);
  PutMinutes(screen, 25, s.time.MinutesLeft);
  PutText(screen, 25, 75, ascii::TwoDigits(now.hour) + ":" + ascii::TwoDigits(now.minute),
          kTextAttr);

  LeaveStatusRows(door);
}

void HelpPage(Door& door) {
  SessionInfo& s = door.session;
  if (s.terminal.HelpLineShown) {
    s.terminal.HelpLineShown = false;
    if (s.terminal.LocalDisplay) {
      StatusLine(door);
    }
    return;
  }
  s.terminal.HelpLineShown = true;
  if (!s.terminal.LocalDisplay) {
    return;
  }
  auto& screen = door.screen();
  screen.SetWindow(25);
  BlankRow(screen, 24);
  BlankRow(screen, 25);
  const int col = PutText(screen, 24, 1, NodeText(s), kNodeAttr);
  // Both legends end at column 79; the arrows are the PC's arrow glyphs.
  const std::string_view legend =
      HasSysopMarks(s)
          ? "ALT-N = NEXT   ALT-X = DOS    ↑ = Time+   ↓ = Time-   → = Level+   ← = Level-"_cp437
          : " ↑ = Add Time     ↓ = Subtract Time     → = Add Level     ← = Subtract Level "_cp437;
  PutText(screen, 24, col, legend, kTextAttr);
  PutText(screen, 25, 1,
          "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
          kTextAttr);
  PutText(screen, 25, 12, s.terminal.PrinterOn ? "Y" : "N", kTextAttr);
  PutText(screen, 25, 24, s.terminal.PageBell ? "Y" : "N", kTextAttr);
  PutText(screen, 25, 47, s.terminal.CallerAlarm ? "Y" : "N", kTextAttr);
  LeaveStatusRows(door);
}

void SysopKey(Door& door) {
  SessionInfo& s = door.session;
  // Extended keys arrive as scan code x 256.
  switch (s.terminal.LastKeyCode) {
  case platform::scan::kUp << 8: // the caller gains 5 minutes
    s.time.SysopTimeAdjust -= 5;
    StatusLine(door);
    break;
  case platform::scan::kDown << 8: // the caller loses 5 minutes
    s.time.SysopTimeAdjust += 5;
    StatusLine(door);
    break;
  case platform::scan::kRight << 8:
    ++s.drop.SecurityLevel;
    StatusLine(door);
    break;
  case platform::scan::kLeft << 8:
    --s.drop.SecurityLevel;
    StatusLine(door);
    break;
  case platform::scan::kHome << 8:
    HelpPage(door);
    break;
  case platform::scan::kF3 << 8:
    Toggle(s.terminal.PrinterOn);
    s.terminal.HelpLineShown = false;
    HelpPage(door);
    break;
  case platform::scan::kF4 << 8:
    Toggle(s.terminal.PageBell);
    s.terminal.HelpLineShown = false;
    HelpPage(door);
    break;
  case platform::scan::kF5 << 8:
    SysopShell(door);
    break;
  case platform::scan::kF7 << 8:
    Toggle(s.terminal.CallerAlarm);
    s.terminal.HelpLineShown = false;
    HelpPage(door);
    break;
  case platform::scan::kF8 << 8: // the caller goes back to the BBS with the closing messages
    throw SessionEnd{EndReason::kSysop};
  case platform::scan::kF9 << 8:
    ToggleLocalDisplay(door);
    break;
  case platform::scan::kF10 << 8:
    if (!s.terminal.ChatActive) {
      SysopChat(door);
    }
    break;
  case platform::scan::kAltX << 8: // PCBoard: the caller drops to DOS after the door
    ToggleSysopNext(door, "X");
    break;
  case platform::scan::kAltN << 8: // PCBoard: the sysop takes the next call
    ToggleSysopNext(door, "N");
    break;
  default:
    break;
  }
}

} // namespace door
