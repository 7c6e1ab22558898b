// The door's two ends and the one place that catches every end of a session.
//
// DoorExit says goodbye, hands the session back to the BBS through the drop file and closes the
// link; DoorError shows a run-time error on the local screen and appends it to the error log
// KELVOR.ERR in the current directory. Neither sends anything once the session is over: the
// carrier-loss event is disarmed first, so a dead link cannot end the exit a second time.
// Rows and columns count from 1.
#include "door/session/door_exit.h"
#include "door/session/door_exit_internal.h"

#include "door/session/drop_files.h"
#include "door/session/drop_text.h"
#include "door/session/session_log.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "platform/runtime_error.h"
#include "platform/text/fields.h"

#include <new>
#include <string>

namespace door {

namespace {

constexpr std::string_view kErrorLog = "KELVOR.ERR";

// Blanks that centre a plain text of this length on the 80-column line when the caller's
// terminal cannot position: (80 - length) / 2, halves to the even neighbour, the text measured
// at most 78 characters long.
int CentringBlanksHalfToEven(std::size_t plain_length) {
  const int length = static_cast<int>(plain_length > 78 ? 78 : plain_length);
  const int twice = 80 - length; // twice the blank count
  int blanks = twice / 2;
  if (twice % 2 != 0 && blanks % 2 != 0) {
    ++blanks; // x.5 goes to the even neighbour
  }
  return blanks;
}

// A closing line: centred by ShowText for an ANSI terminal, else led by blanks counted from the
// plain text.
void ClosingLine(Door& door, const std::string& coded, std::string_view plain, int foreground,
                 bool newline) {
  if (door.session.terminal.AnsiDetected) {
    Show(door, coded,
         {.fg = foreground,
          .bg = 0,
          .row = 0,
          .col = 0,
          .newline = newline,
          .centre = true,
          .codes = true});
  } else {
    Show(door,
         std::string(static_cast<std::size_t>(CentringBlanksHalfToEven(plain.size())), ' ') + coded,
         {.fg = foreground, .bg = 0, .row = 0, .col = 0, .newline = newline, .codes = true});
  }
}

void ClosingMessages(Door& door) {
  const SessionInfo& s = door.session;
  const std::string bbs_name = drop::Trim(s.names.BbsName);
  NewLines(door, 1);
  ClosingLine(door, "Thank you for using ^" + s.names.GameTitle + "^",
              "Thank YOU FOR USING " + s.names.GameTitle, 14, true);
  NewLines(door, 1);
  ClosingLine(door, "Please wait while |" + bbs_name + "| reloads.",
              "PLEASE WAIT WHILE " + bbs_name + " RELOADS.", 11, false);
  Show(door, " ", {.fg = 15, .bg = 0, .row = 0, .col = 0, .newline = true});
}

// A number as the door prints it: a blank or "-" before the digits, one blank after.
std::string PrintedNumber(int value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

void ShowErrorScreen(Door& door, int error_code, std::string_view detail) {
  auto& screen = door.screen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  door.console.Beep();
  BigText(door, "ERROR!", "#", 8, 20, PackAttribute(31, 4)); // blinking bright white on red
  screen.SetCursor(20, 20);
  screen.SetColour(28, 0);
  screen.WritePlain(ErrorText(error_code));
  screen.SetColour(15, 0);
  screen.WritePlain("  Aborting.......");
  if (!detail.empty()) {
    screen.SetCursor(22, 1);
    screen.SetColour(7, 0);
    screen.WritePlain(detail.substr(0, 80));
  }
  door.console.Refresh();
}

// Several nodes write the log: each line goes in whole under the log's lock. When the door's
// folder does not take it, the line goes to the system log with the reason.
void AppendErrorLog(Door& door, int error_code, int line) {
  const std::string entry = ErrorLogLine(error_code, line, door.clock.Now());
  try {
    auto lock = door.files.Lock(kErrorLog);
    door.files.Append(kErrorLog, entry + "\r\n");
  } catch (const std::exception& failure) {
    door.system_log.Write(platform::SystemLog::Severity::kError,
                          entry + " (" + std::string(kErrorLog) +
                              " not written: " + platform::InPlainWords(failure.what()) + ")");
  }
}

// The caller's own word of the error, one plain line, before the line closes: with the door on
// the caller's connection (/FD) the error screen is seen by nobody, and in any case the caller
// should not be dropped without a reason.
void TellCallerOfError(Door& door, int error_code, std::string_view detail) {
  const SessionInfo& s = door.session;
  if (s.connection.LocalMode || !door.link.IsOpen()) {
    return;
  }
  std::string text = s.terminal.AnsiDetected ? "\x1b[0m\r\n" : "\r\n";
  text += "ERROR! ";
  text += ErrorText(error_code);
  if (!detail.empty()) {
    std::string words = platform::InPlainWords(detail);
    for (char& c : words) {
      const auto byte = static_cast<unsigned char>(c);
      c = byte < 0x20 || byte == 0x7f ? ' ' : c; // a path's bytes are no terminal commands
    }
    text += " (" + words + ")";
  }
  text += ". The door has to stop; please tell the sysop.\r\n";
  LinkSend(door, text);
}

// Run-time error code -> the text the error screen shows.
struct ErrorTextRow {
  int code;
  std::string_view text;
};
// clang-format off
constexpr ErrorTextRow kErrorTexts[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal Function Call"},
    {6, "Overflow"},
    {7, "Out of Memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate Definition"},
    {11, "Division by Zero"},
    {13, "Type Mismatch"},
    {14, "Out of String Space"},
    {24, "Device Timeout"},
    {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},
    {52, "Bad File Number"},
    {53, "File not found"},
    {54, "Bad File Mode"},
    {55, "File already OPEN"},
    {57, "Device I/O Error"},
    {58, "File Already Exists"},
    {61, "Disk Full"},
    {62, "Input Past End"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};
// clang-format on

} // namespace

std::string_view ErrorText(int error_code) {
  for (const auto& row : kErrorTexts) {
    if (row.code == error_code) {
      return row.text;
    }
  }
  return "Undefined error";
}

std::string ErrorLogLine(int error_code, int line, const platform::LocalTime& when) {
  return "Kelvor: ERROR # " + PrintedNumber(error_code) + " in Line" + PrintedNumber(line) +
         " ON " + ascii::TwoDigits(when.month) + "-" + ascii::TwoDigits(when.day) + "-" +
         std::to_string(when.year) + " AT " + ascii::TwoDigits(when.hour) + ":" +
         ascii::TwoDigits(when.minute) + ":" + ascii::TwoDigits(when.second);
}

void PauseUnlessKey(Door& door, int seconds) {
  if (!door.session.connection.LocalMode) {
    LinkSend(door, {}); // the screen before the pause reaches the caller first
  }
  const std::int64_t end = door.clock.MonotonicMs() + 1000LL * seconds;
  for (;;) {
    if (!door.keyboard.ReadKey().empty()) {
      return;
    }
    const std::int64_t left = end - door.clock.MonotonicMs();
    if (left <= 0) {
      return;
    }
    door.clock.WaitForInput(door.keyboard.WaitDescriptor(), -1, left);
  }
}

void DoorExit(Door& door, std::string_view mode) {
  SessionInfo& s = door.session;
  s.connection.CarrierEventArmed = false;
  door.config_file.reset();
  if (s.connection.LocalByCommandLine) {
    auto& screen = door.screen();
    screen.WritePlain("\r\n");
    screen.WritePlain("Returning you to DOS\r\n");
    door.console.Refresh();
    return;
  }
  if (mode == "Y" || mode == "y") {
    ClosingMessages(door);
  }
  WriteDropFile(door);
  if (!s.connection.LocalMode) {
    door.link.Close();
  }
}

void DoorError(Door& door, int error_code, int line, std::string_view detail) {
  door.session.connection.CarrierEventArmed = false;
  door.config_file.reset();
  ShowErrorScreen(door, error_code, detail);
  TellCallerOfError(door, error_code, detail);
  PauseUnlessKey(door, 2);
  AppendErrorLog(door, error_code, line);
}

int RunDoorSession(Door& door, const std::function<void()>& body) {
  // Every way out of the door ends here, and always with exit code 0: the BBS takes the line
  // back whatever happened. The visit's end goes to the session log last; an error met while
  // ending is the end that counts.
  const std::int64_t started_ms = door.clock.MonotonicMs();
  VisitEnd end;
  auto error_exit = [&](int code, int line, std::string_view detail = {}) {
    end = VisitEndForError(code, line, detail.empty() ? ErrorText(code) : detail);
    try {
      DoorError(door, code, line, detail);
    } catch (...) {
      // Nothing is left to report a failing error log to.
    }
  };
  auto guarded = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const platform::RuntimeError& error) {
      error_exit(error.code(), error.line(), error.what());
    } catch (const std::bad_alloc&) {
      error_exit(platform::error_code::kOutOfMemory, 0);
    } catch (const SessionEnd&) {
      // An end met while ending: the exit is already under way.
    } catch (const ProgramEnd&) {
      // Start-up gave up and has said why on the local screen.
      end = {VisitEnd::Kind::kError, 0, 0,
             door.session.visit.StartFailure.empty() ? "start-up ended"
                                                     : door.session.visit.StartFailure};
    } catch (const std::exception& fault) {
      // A fault of the program itself still ends as a logged run-time error, never as a crash
      // that leaves the BBS without its line.
      error_exit(platform::error_code::kIllegalFunctionCall, 0, fault.what());
    }
  };
  guarded([&] {
    try {
      body();
    } catch (const SessionEnd& session_end) {
      end = VisitEndFor(session_end.reason);
      guarded([&] { DoorExit(door, session_end.mode()); });
    }
  });
  const std::int64_t spent_ms = door.clock.MonotonicMs() - started_ms;
  AppendSessionLog(door, end, static_cast<int>(spent_ms / 60000));
  return 0;
}

} // namespace door
