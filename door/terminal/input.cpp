// Key input and the line editor, which is also the door's idle loop. One GetInput call reads one
// line from the caller (the link) and the sysop (the local keyboard) at once, echoes and edits it,
// wraps it at word boundaries, and between keys runs the session guards, refreshes the status
// rows, watches the carrier and carries out the sysop's keys. Rows and columns count from 1.
//
// Only the sysop's keyboard gives sysop keys: bytes from the link are characters and nothing else.
// An escape sequence from the caller's terminal (a cursor or function key) is one key that the
// editor ignores whole.
#include "door/terminal/input.h"
#include "door/terminal/input_internal.h"

#include "door/terminal/guards.h"
#include "door/terminal/key_sequence.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "platform/clock.h"

#include <array>
#include <cstdlib>
#include <string>

namespace door {

namespace {

constexpr int kBackspace = 8;
constexpr int kDelete = 127; // what most terminals send for the Backspace key
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kLastColumn = 80;
// Word wrap keeps at most this many finished rows; once they are all used a long line is no
// longer wrapped (it still takes every character, so nothing is lost).
constexpr std::size_t kMaxWrappedLines = 20;
// Refused keys ring the bell at most this often (milliseconds).
constexpr std::int64_t kBellGapMs = 500;

// Times the idle wait by the clock's seconds. The guards, the time-out and the status line's
// 30-second slots all count whole seconds of the time of day, so a pass must run in every second
// (a skipped second could skip a status slot). The time of day has no finer grain than the
// second, so the start of a second is bracketed on the monotonic clock between the last pass
// that saw the old second and the first that sees the new one, taking the earlier end. The loop
// sleeps until shortly before the next second is due and then in short steps until it is seen:
// passes stay close to the start of their second, at a few wake-ups a second.
class SecondWatch {
public:
  // Every pass reports the second of day it saw.
  void Observe(std::int32_t second, std::int64_t now_ms) {
    if (second != second_) {
      second_ = second;
      second_start_ms_ = has_seen_ ? last_seen_ms_ : now_ms;
    }
    has_seen_ = true;
    last_seen_ms_ = now_ms;
  }
  // The wait of an idle pass: until the next second is near, then short steps.
  std::int64_t NextWaitMs(std::int64_t now_ms) const {
    const std::int64_t until_due = second_start_ms_ + 1000 - kEarlyMs - now_ms;
    return until_due > 0 ? until_due : kStepMs;
  }

private:
  static constexpr std::int64_t kEarlyMs = 50;
  static constexpr std::int64_t kStepMs = 25;
  bool has_seen_ = false;
  std::int32_t second_ = -1;
  std::int64_t second_start_ms_ = 0;
  std::int64_t last_seen_ms_ = 0;
};

struct LineEditor {
  Door& door;
  int max_length;
  int input_fg;
  int input_bg;
  int auto_enter;
  int echo;
  int entry_col;
  std::array<std::string, kMaxWrappedLines> wrapped{};
  std::size_t wrapped_count = 0;
  std::size_t wrapped_length = 0;
  std::int64_t last_bell_ms = -kBellGapMs;

  SessionInfo& s() { return door.session; }
  std::size_t Length() { return wrapped_length + s().terminal.LastInput.size(); }

  // Erases the last character; on an empty line the last wrapped row comes back to be edited.
  void Backspace() {
    SessionInfo& session = s();
    if (!session.terminal.LastInput.empty()) {
      int row = session.terminal.CursorRow;
      int col = session.terminal.CursorCol;
      if (col > 1) {
        --col;
      } else if (row > 1) {
        --row;
        col = kLastColumn;
      }
      auto& screen = door.screen();
      if (session.terminal.LocalDisplay) {
        screen.PutCell(row, col, ' ', screen.Attribute());
      }
      session.terminal.CursorRow = row;
      session.terminal.CursorCol = col;
      if (!session.connection.LocalMode) {
        LinkSend(door, "\b \b");
      }
      session.terminal.LastInput.pop_back();
      screen.SetCursor(row, col);
    }
    // Also when the line was already empty (a row wrapped at a blank leaves nothing after it):
    // otherwise the rows above could never be reached again.
    if (session.terminal.LastInput.empty() && wrapped_count > 0) {
      --wrapped_count;
      session.terminal.LastInput = std::move(wrapped[wrapped_count]);
      wrapped[wrapped_count].clear();
      wrapped_length -= session.terminal.LastInput.size();
      session.terminal.CursorCol = static_cast<int>(session.terminal.LastInput.size()) +
                                   (wrapped_count == 0 ? entry_col : 1);
      --session.terminal.CursorRow;
      Show(door, "",
           {.fg = 15,
            .bg = 0,
            .row = session.terminal.CursorRow,
            .col = session.terminal.CursorCol});
    }
  }

  // Moves the word being typed at the end of the row to the start of the next row.
  void WordWrap() {
    SessionInfo& session = s();
    if (session.terminal.CursorCol < kLastColumn || wrapped_count == kMaxWrappedLines) {
      return;
    }
    const std::size_t blank = session.terminal.LastInput.rfind(' ');
    if (blank == std::string::npos) {
      return;
    }
    std::string moved = session.terminal.LastInput.substr(blank + 1);
    session.terminal.LastInput.resize(blank + 1);
    wrapped_length += session.terminal.LastInput.size();
    wrapped[wrapped_count++] = std::move(session.terminal.LastInput);
    session.terminal.LastInput = moved;
    session.terminal.CursorCol -= static_cast<int>(moved.size());
    Show(door, std::string(moved.size(), ' '),
         {.fg = input_fg,
          .bg = input_bg,
          .row = session.terminal.CursorRow,
          .col = session.terminal.CursorCol,
          .newline = true});
    Show(door, moved, {.fg = input_fg, .bg = input_bg, .row = 0, .col = 0});
  }

  // Takes one printable character; returns true when the line is complete (auto-enter).
  bool Printable(char c) {
    SessionInfo& session = s();
    session.time.LastKeySecond = SecondsOfDay(door);
    const bool has_limit = max_length > 0;
    if (has_limit && Length() >= static_cast<std::size_t>(max_length) && auto_enter != 1) {
      // One bell for a burst of refused keys: a paste into a full line would otherwise send a
      // bell back for every character of it.
      const std::int64_t now_ms = door.clock.MonotonicMs();
      if (now_ms - last_bell_ms >= kBellGapMs) {
        last_bell_ms = now_ms;
        Show(door, "",
             {.fg = input_fg, .bg = input_bg, .beep = true, .row = 0, .col = 0}); // the bell
      }
      return false;
    }
    if (echo == 1) {
      Show(door, std::string(1, c),
           {.fg = input_fg,
            .bg = input_bg,
            .row = session.terminal.CursorRow,
            .col = session.terminal.CursorCol});
    }
    session.terminal.LastInput += c;
    WordWrap();
    return has_limit && Length() >= static_cast<std::size_t>(max_length) && auto_enter == 1;
  }

  void Finish() {
    SessionInfo& session = s();
    if (session.terminal.NoFinalNewLine) {
      session.terminal.NoFinalNewLine = false;
    } else {
      NewLines(door, 1);
    }
    if (wrapped_count > 0) {
      std::string whole;
      for (std::size_t i = 0; i < wrapped_count; ++i) {
        whole += wrapped[i];
      }
      session.terminal.LastInput = whole + session.terminal.LastInput;
    }
  }
};

// Seconds since a second of the day; a wait that crossed midnight counts on past it.
std::int32_t SecondsSince(Door& door, std::int32_t since) {
  std::int32_t elapsed = SecondsOfDay(door) - since;
  if (elapsed < 0) {
    elapsed += 86400;
  }
  return elapsed;
}

} // namespace

std::int32_t SecondsOfDay(Door& door) {
  const platform::LocalTime now = door.clock.Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

void DecodeKey(SessionInfo& session, std::string_view key) {
  const int low = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  const int high = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  session.terminal.LastKeyCode = low | high << 8;
}

void GetInput(Door& door, int max_length, std::int32_t timeout, int input_fg, int input_bg,
              int auto_enter, std::string_view prompt, int prompt_fg, int prompt_bg, int row,
              int col, int echo) {
  SessionInfo& s = door.session;
  door.screen().ShowCursor(true);
  s.terminal.LastInput.clear();
  s.time.LastKeySecond = SecondsOfDay(door);
  const std::int32_t entry_second = s.time.LastKeySecond;
  Show(door, prompt, {.fg = prompt_fg, .bg = prompt_bg, .row = row, .col = col, .codes = true});
  // Typing starts after the prompt: that is where the first wrapped row began.
  LineEditor editor{door, max_length, input_fg, input_bg, auto_enter, echo, s.terminal.CursorCol};
  bool status_slot_done = false;
  SecondWatch second_watch;
  CallerKeySequence caller_sequence;

  for (;;) {
    TimeGuard(door, s.time.LastKeySecond);

    const std::int32_t second = SecondsOfDay(door);
    second_watch.Observe(second, door.clock.MonotonicMs());
    if (second % 30 == 0) {
      if (!status_slot_done) {
        StatusLine(door);
        status_slot_done = true;
      }
    } else {
      status_slot_done = false;
    }

    int received = 0;
    int remote = 0;
    if (!s.connection.LocalMode) {
      if (door.link.CarrierLost()) {
        CarrierLostExit(door);
      }
      received = door.link.ReadChar();
      remote = received;
      if (received != 0 && caller_sequence.Swallow(received, door.clock.MonotonicMs())) {
        remote = 0;
      }
      // A FOSSIL caller cannot type "*".
      if (s.connection.UseFossil && remote == '*') {
        remote = 0;
      }
    }
    const std::string key = door.keyboard.ReadKey();
    const int local = key.empty() ? 0 : static_cast<unsigned char>(key[0]);

    if (remote == kBackspace || local == kBackspace || remote == kDelete ||
        (local == kDelete && key.size() == 1)) {
      editor.Backspace();
    } else if (remote == kEnter || local == kEnter) {
      editor.Finish();
      door.console.Refresh();
      return;
    } else if (remote > 31 || local > 31) {
      // Characters 128 to 255 are refused.
      if (remote < 127 && local < 127) {
        // A caller's character that arrives with a sysop's key in the same pass is lost.
        const int taken = local > 31 ? local : remote;
        if (editor.Printable(static_cast<char>(taken))) {
          editor.Finish();
          door.console.Refresh();
          return;
        }
      }
    }

    if (!key.empty()) {
      s.time.LastKeySecond = SecondsOfDay(door);
      DecodeKey(s, key);
      if (s.terminal.ChatActive && s.terminal.LastKeyCode == kEsc) {
        s.terminal.LastInput = std::string(1, static_cast<char>(kEsc));
        door.console.Refresh();
        return;
      }
      SysopKey(door);
    }

    if (timeout != 0 && SecondsSince(door, entry_second) > std::abs(timeout)) {
      s.terminal.LastInput = "-1";
      door.console.Refresh();
      return;
    }

    if (received == 0 && key.empty()) {
      door.console.Refresh();
      // A local session does not read the link, so it must not wake up for it either.
      const int link_fd = s.connection.LocalMode ? -1 : door.link.WaitDescriptor();
      door.clock.WaitForInput(link_fd, door.keyboard.WaitDescriptor(),
                              second_watch.NextWaitMs(door.clock.MonotonicMs()));
    }
  }
}

void GetInput(Door& door, const Prompt& prompt) {
  GetInput(door, prompt.max_length, prompt.timeout, prompt.input_fg, prompt.input_bg,
           prompt.auto_enter, prompt.text, prompt.prompt_fg, prompt.prompt_bg, prompt.row,
           prompt.col, prompt.echo);
}

} // namespace door
