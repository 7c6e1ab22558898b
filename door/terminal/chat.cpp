// The sysop's chat (F10) and shell (F5). Both start from a waiting GetInput, save the screen and
// the caller's half-typed line, and put both back when they end, so that the waiting input goes
// on as if nothing had happened. Rows and columns count from 1.
#include "door/terminal/chat.h"

#include "door/terminal/input.h"
#include "door/terminal/prompts.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "platform/console/sysop_console.h"
#include "platform/settings.h"
#include "platform/text/fields.h"

#include <string>
#include <utility>

namespace door {

namespace {

std::string ClockText(const platform::LocalTime& now) {
  return ascii::TwoDigits(now.hour) + ":" + ascii::TwoDigits(now.minute);
}

int MinuteOfDay(const platform::LocalTime& now) {
  return now.hour * 60 + now.minute;
}

// Back to the screen and the line the interrupted input had.
void Restore(Door& door, const platform::ScreenModel::SavedScreen& screen, int row, int col,
             std::string line, bool no_final_new_line) {
  PressEnter(door);
  ScreenRedraw(door, screen);
  SessionInfo& s = door.session;
  s.terminal.CursorRow = row;
  s.terminal.CursorCol = col;
  Show(door, "", {.fg = 15, .bg = 0, .row = s.terminal.CursorRow, .col = s.terminal.CursorCol});
  s.terminal.LastInput = std::move(line);
  s.terminal.NoFinalNewLine = no_final_new_line;
}

// A one-line notice for the sysop on the status rows; the next status refresh takes it away.
void SysopNotice(Door& door, std::string_view text) {
  if (!door.session.terminal.LocalDisplay) {
    return;
  }
  auto& screen = door.screen();
  for (int col = 1; col <= platform::ScreenModel::kCols; ++col) {
    const unsigned char ch =
        col <= static_cast<int>(text.size()) ? static_cast<unsigned char>(text[col - 1]) : ' ';
    screen.PutCell(25, col, ch, 0x70);
  }
  door.console.Refresh();
}

} // namespace

void SysopChat(Door& door) {
  SessionInfo& s = door.session;
  const bool saved_display = s.terminal.LocalDisplay;
  s.terminal.LocalDisplay = true;
  const auto saved_screen = SCRSAVE(door);
  const int saved_row = s.terminal.CursorRow;
  const int saved_col = s.terminal.CursorCol;
  std::string saved_line = s.terminal.LastInput;
  // A pause waiting for Enter keeps its no-line-break mark for its own Enter, not the chat's.
  const bool saved_no_final_new_line = std::exchange(s.terminal.NoFinalNewLine, false);

  ClearScreen(door, 0);
  const platform::LocalTime start = door.clock.Now();
  Show(door, "Sysop CHAT active at " + ClockText(start),
       {.fg = 15,
        .bg = 0,
        .row = s.terminal.CursorRow,
        .col = s.terminal.CursorCol,
        .newline = true});
  const int start_minute = MinuteOfDay(start);
  s.terminal.ChatActive = true;
  s.terminal.CursorRow = 3;
  s.terminal.CursorCol = 1;
  door.screen().SetCursor(s.terminal.CursorRow, s.terminal.CursorCol);

  // Both sides type into the same line; only the sysop's ESC ends the chat.
  const std::string esc(1, '\x1b');
  s.terminal.LastInput.clear();
  while (s.terminal.LastInput != esc) {
    GetInput(door, {.max_length = 0,
                    .input_fg = 10,
                    .input_bg = 0,
                    .auto_enter = true,
                    .prompt_fg = 11,
                    .prompt_bg = 0,
                    .row = 0,
                    .col = 0});
    door.screen().SetCursor(s.terminal.CursorRow, s.terminal.CursorCol);
  }

  s.terminal.LastInput.clear();
  NewLines(door, 2);
  const platform::LocalTime end = door.clock.Now();
  Show(door, "Sysop CHAT ended at " + ClockText(end),
       {.fg = 15, .bg = 0, .row = 0, .col = 0, .newline = true});
  // The minutes of the chat go back to the caller, also for a chat across midnight.
  int end_minute = MinuteOfDay(end);
  if (end_minute < start_minute) {
    end_minute += 1440;
  }
  s.time.SysopTimeAdjust -= end_minute - start_minute;
  StatusLine(door);

  s.terminal.ChatActive = false;
  s.terminal.LocalDisplay = saved_display;
  if (!s.terminal.LocalDisplay) {
    auto& screen = door.screen();
    screen.SetColour(7, 0);
    screen.SetWindow(25);
    screen.ClearScreen();
    door.console.Refresh();
  }
  Restore(door, saved_screen, saved_row, saved_col, std::move(saved_line), saved_no_final_new_line);
}

void SysopShell(Door& door) {
  // F5 from an attached sysop console runs the shell in that console's own terminal.
  const bool on_console_client = platform::ShellOnSysopClient(door.console);
  // The door cannot tell whether the terminal it runs on is the sysop's own, so a shell is offered
  // there only where the sysop asked for it.
  if (!on_console_client && !platform::SettingOn(door.environment, "RACELOT_SYSOP_SHELL")) {
    SysopNotice(door, " Shell is off: set RACELOT_SYSOP_SHELL=1 to allow F5");
    return;
  }
  SessionInfo& s = door.session;
  const auto saved_screen = SCRSAVE(door);
  const int saved_row = s.terminal.CursorRow;
  const int saved_col = s.terminal.CursorCol;
  std::string saved_line = s.terminal.LastInput;
  const bool saved_no_final_new_line = std::exchange(s.terminal.NoFinalNewLine, false);

  NewLines(door, 1);
  Show(door, "Sysop has exited to DOS ...",
       {.fg = 12, .bg = 0, .row = 0, .col = 0, .newline = true});
  NewLines(door, 1);
  auto& screen = door.screen();
  screen.SetWindow(25);
  screen.ClearScreen();
  door.console.Refresh();

  // Nothing is serviced while the shell runs: no caller keys, no guards, no status line.
  if (on_console_client) {
    platform::RunShellOnSysopClient(door.console);
  } else {
    door.console.Suspend();
    door.processes.RunShell();
    door.console.Resume();
  }

  screen.ClearScreen();
  // The time in the shell is not the caller's inactivity (it does count against the caller's time).
  s.time.LastKeySecond = SecondsOfDay(door);
  ClearScreen(door, 0);
  NewLines(door, 2);
  Show(door, "I'm back. Thanks for waiting!",
       {.fg = 11, .bg = 0, .row = 0, .col = 0, .newline = true, .centre = true});
  Restore(door, saved_screen, saved_row, saved_col, std::move(saved_line), saved_no_final_new_line);
}

} // namespace door
