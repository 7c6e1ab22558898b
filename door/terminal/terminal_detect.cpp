// The caller's terminal, found out once after start-up: whether it answers the ANSI
// cursor-position request, and which character set it shows (a probe of one character whose
// cursor movement tells UTF-8 from CP437).
#include "door/terminal/terminal_detect.h"

#include "door/terminal/show_text.h"
#include "platform/clock.h"
#include "platform/settings.h"

#include <algorithm>
#include <optional>
#include <string>

namespace door {

namespace {

enum class CharsetChoice {
  kAuto,
  kCp437,
  kUtf8,
};

// RACELOT_CHARSET's word: cp437 or utf8 force the set; auto leaves it to the probe.
CharsetChoice CharsetChoiceOf(const std::string& word) {
  if (word == "cp437") {
    return CharsetChoice::kCp437;
  }
  if (word == "utf8") {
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
// column 3, as does any terminal of one byte a character. The probe is drawn black on black, so
// that a terminal shows nothing of it however long its answer takes on a slow line; two blanks
// and a CR wipe it all the same before the colours go back to the terminal's own. No answer
// keeps CP437.
platform::Charset ProbeCharset(Door& door) {
  SessionInfo& s = door.session;
  LinkSend(door, "\r" + s.terminal.EscChar + "[0;30;40m\xC3\xA9" + s.terminal.EscChar + "[6n");
  bool bracket = false;
  const std::optional<PositionAnswer> answer = AwaitPositionAnswer(door, 2, bracket);
  LinkSend(door, "\r  \r" + s.terminal.EscChar + "[0m");
  door.link.FlushInput();
  return answer && answer->col == 2 ? platform::Charset::kUtf8 : platform::Charset::kCp437;
}

} // namespace

void DetectAnsi(Door& door) {
  SessionInfo& s = door.session;
  const CharsetChoice choice =
      CharsetChoiceOf(platform::SettingWord(door.environment, "RACELOT_CHARSET"));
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

} // namespace door
