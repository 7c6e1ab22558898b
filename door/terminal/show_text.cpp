// Coded colour text output. ShowText keeps two versions of every text: the coloured copy S with
// its ANSI sequences, sent to colour callers and written to the local console, and the plain copy
// V with only what is visible, sent to plain callers and used for centring and cursor tracking.
// Rows 1..23 and columns 1..80 are counted from 1.
#include "door/terminal/show_text.h"
#include "door/terminal/show_text_internal.h"

#include "door/terminal/guards.h"
#include "door/terminal/status_line.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace door {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kReset = "\x1b[0m";
constexpr int kLastRow = 23;
constexpr int kLastCol = 80;
// Length of a colour prefix: ESC "[1;37;" + "40m".
constexpr std::size_t kPrefixLength = 10;

// SGR foreground fragments after ESC, by PC colour number: the dim colours reset the attributes
// (0), the bright ones set bold (1). ANSI numbers red and blue the other way round from the PC.
constexpr std::array<std::string_view, 16> kForegroundFragment = {
    "[0;30;", // 0 black
    "[0;34;", // 1 blue
    "[0;32;", // 2 green
    "[0;36;", // 3 cyan
    "[0;31;", // 4 red
    "[0;35;", // 5 magenta
    "[0;33;", // 6 brown
    "[0;37;", // 7 white
    "[1;30;", // 8 dark grey
    "[1;34;", // 9 bright blue
    "[1;32;", // 10 bright green
    "[1;36;", // 11 bright cyan
    "[1;31;", // 12 bright red
    "[1;35;", // 13 bright magenta
    "[1;33;", // 14 yellow
    "[1;37;", // 15 bright white
};

// SGR background fragments by PC colour number 0..7.
constexpr std::array<std::string_view, 8> kBackgroundFragment = {
    "40m", // 0 black
    "44m", // 1 blue
    "42m", // 2 green
    "46m", // 3 cyan
    "41m", // 4 red
    "45m", // 5 magenta
    "43m", // 6 brown
    "47m", // 7 white
};

// The colour-code characters and the bright colour each one opens; "*" before the opening code
// selects the dim colour (minus 8), "%" makes the run blink.
struct ColourCode {
  char code;
  int colour;
};
constexpr std::array<ColourCode, 7> kColourCodes = {{
    {'~', 9},  // bright blue, dim: blue
    {'`', 10}, // bright green, dim: green
    {'@', 11}, // bright cyan, dim: cyan
    {'^', 12}, // bright red, dim: red
    {'|', 13}, // bright magenta, dim: magenta
    {'{', 14}, // yellow, dim: brown
    {'}', 15}, // bright white, dim: white
}};

int CodeColour(char c) {
  for (const ColourCode& entry : kColourCodes) {
    if (entry.code == c) {
      return entry.colour;
    }
  }
  return 0;
}

bool IsCode(char c) {
  return CodeColour(c) != 0;
}

int ForegroundOrWhite(int foreground) {
  return foreground >= 0 && foreground <= 15 ? foreground : 15;
}

// Makes X, which begins with the colour prefix of `colour`, blink. A bright colour gets its prefix
// once more with 5 in place of the second prefix's 1, so that bold stays on; a dim colour gets 5
// in place of its reset 0.
void ApplyBlink(std::string& x, int colour) {
  if (colour > 7) {
    x.insert(0, x, 0, kPrefixLength);
    x[12] = '5';
  } else {
    x[2] = '5';
  }
}

void ConvertCase(std::string& text, int case_mode) {
  if (case_mode == 1) {
    text = ascii::Upper(text);
  } else if (case_mode == -1) {
    text = ascii::Lower(text);
  }
}

// Builds the coloured copy S of the text; `paired` receives the code character of every run
// coloured, in order, for the plain copy.
std::string BuildColoured(const SessionInfo& session, std::string_view text, int foreground,
                          int background, bool blink, bool codes, std::vector<char>& paired) {
  std::string s = ColourPrefix(session, foreground, background);
  s += text;
  if (blink) {
    ApplyBlink(s, foreground);
  }
  if (!codes) {
    return s;
  }
  std::size_t from = 1;
  while (true) {
    std::size_t p = from;
    while (p < s.size() && !IsCode(s[p])) {
      ++p;
    }
    if (p >= s.size()) {
      break;
    }
    const std::size_t q = s.find(s[p], p + 1);
    if (q == std::string::npos) {
      from = p + 1;
      continue;
    }
    int colour = CodeColour(s[p]);
    bool run_blinks = false;
    std::size_t left_end = p;
    const std::string_view before(s.data(), p);
    if (before.ends_with("%*") || before.ends_with("*%")) {
      left_end = p - 2;
      colour -= 8;
      run_blinks = true;
    } else if (before.ends_with('*')) {
      left_end = p - 1;
      colour -= 8;
    } else if (before.ends_with('%')) {
      left_end = p - 1;
      run_blinks = true;
    }
    std::string middle = ColourPrefix(session, colour, background);
    middle.append(s, p + 1, q - p - 1);
    if (run_blinks) {
      ApplyBlink(middle, colour);
    }
    std::string right = ColourPrefix(session, foreground, background);
    right.append(s, q + 1);
    if (blink) {
      ApplyBlink(right, foreground);
    }
    paired.push_back(s[p]);
    std::string rebuilt;
    rebuilt.reserve(left_end + middle.size() + right.size() + 2 * kReset.size());
    rebuilt.append(s, 0, left_end);
    rebuilt += kReset;
    rebuilt += middle;
    rebuilt += kReset;
    rebuilt += right;
    s = std::move(rebuilt);
    // The restart lies inside the inserted sequences, so that a code inside the run colours a
    // sub-run on the next pass.
    from = p + 1;
  }
  return s;
}

void EraseFirst(std::string& v, char c) {
  const std::size_t at = v.find(c);
  if (at != std::string::npos) {
    v.erase(at, 1);
  }
}

// Builds the plain copy V: the text less the "*" / "%" prefixes of codes and the code characters
// of the coloured runs.
std::string BuildVisible(std::string_view text, const std::vector<char>& paired) {
  std::string v(text);
  if (v.find_first_of("*%") != std::string::npos) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i + 2 < v.size() &&
          ((v[i] == '%' && v[i + 1] == '*') || (v[i] == '*' && v[i + 1] == '%')) &&
          IsCode(v[i + 2])) {
        v.erase(i, 3);
      }
      if (i + 1 < v.size() && (v[i] == '*' || v[i] == '%') && IsCode(v[i + 1])) {
        v.erase(i, 2);
      }
    }
  }
  for (char c : paired) {
    EraseFirst(v, c);
    EraseFirst(v, c);
  }
  return v;
}

int Clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

void ShowConverted(Door& door, std::string_view text, int foreground, int background, int blink,
                   int beep, int row, int col, int newline, int centre, int codes) {
  SessionInfo& session = door.session;
  foreground = ForegroundOrWhite(foreground);
  std::vector<char> paired;
  const std::string coloured =
      BuildColoured(session, text, foreground, background, blink != 0, codes != 0, paired);
  const std::string visible = codes != 0 ? BuildVisible(text, paired) : std::string(text);

  if (row != 0) {
    session.terminal.CursorRow = row;
  }
  if (col != 0) {
    session.terminal.CursorCol = col;
  }
  session.terminal.CursorRow = Clamp(session.terminal.CursorRow, 1, kLastRow);
  session.terminal.CursorCol = Clamp(session.terminal.CursorCol, 1, kLastCol);
  if (centre == 1 && visible.size() <= 80) {
    const int free_width = 80 - static_cast<int>(visible.size());
    session.terminal.CursorCol = free_width >= 2 ? free_width / 2 : 1;
  }

  std::string line;
  if (session.terminal.AnsiDetected) {
    line.reserve(coloured.size() + 16);
    line += kEsc;
    line += '[';
    line += std::to_string(session.terminal.CursorRow);
    line += ';';
    line += std::to_string(session.terminal.CursorCol);
    line += 'f';
    line += session.terminal.ColorOn ? coloured : visible;
    line += kReset;
  } else {
    line = visible;
  }

  platform::ScreenModel& screen = door.screen();
  if (session.terminal.LocalDisplay) {
    screen.SetCursor(session.terminal.CursorRow, session.terminal.CursorCol);
    screen.Write(line);
  }
  if (!session.connection.LocalMode) {
    if (beep != 0) {
      line += '\a';
    }
    LinkSend(door, line);
  }
  session.terminal.CursorCol =
      std::min(session.terminal.CursorCol + static_cast<int>(visible.size()), kLastCol);
  if (newline != 0) {
    NewLines(door, 1);
  }
  screen.SetColour(15, 0);
  door.console.Refresh();
}

} // namespace

void AnsiColour(const SessionInfo& session, int foreground, int background,
                std::string& foreground_part, std::string& background_part) {
  if (!session.terminal.ColorOn) {
    foreground = 15;
    background = 0;
  }
  foreground_part = kEsc;
  foreground_part += kForegroundFragment[static_cast<std::size_t>(ForegroundOrWhite(foreground))];
  background_part = kBackgroundFragment[static_cast<std::size_t>(
      background >= 0 && background <= 7 ? background : 0)];
}

std::string ColourPrefix(const SessionInfo& session, int foreground, int background) {
  std::string foreground_part;
  std::string background_part;
  AnsiColour(session, foreground, background, foreground_part, background_part);
  return foreground_part + background_part;
}

void ShowText(Door& door, std::string& text, int foreground, int background, int blink, int beep,
              int row, int col, int newline, int centre, int case_mode, int codes) {
  ConvertCase(text, case_mode);
  ShowConverted(door, text, foreground, background, blink, beep, row, col, newline, centre, codes);
}

void ShowText(Door& door, std::string_view text, int foreground, int background, int blink,
              int beep, int row, int col, int newline, int centre, int case_mode, int codes) {
  if (case_mode == 1 || case_mode == -1) {
    std::string converted(text);
    ConvertCase(converted, case_mode);
    ShowConverted(door, converted, foreground, background, blink, beep, row, col, newline, centre,
                  codes);
  } else {
    ShowConverted(door, text, foreground, background, blink, beep, row, col, newline, centre,
                  codes);
  }
}

void NewLines(Door& door, int count) {
  if (count < 1) {
    return;
  }
  SessionInfo& session = door.session;
  constexpr std::string_view kCrLf = "\r\n";
  for (int i = 0; i < count; ++i) {
    if (!session.connection.LocalMode) {
      LinkSend(door, kCrLf);
    }
    if (session.terminal.LocalDisplay) {
      // The local line break follows the tracked row, not the console's cursor: a text that
      // filled column 80 has already moved that cursor on, and a second line there would
      // scroll the output area one line too many.
      platform::ScreenModel& screen = door.screen();
      if (session.terminal.CursorRow < kLastRow) {
        screen.SetCursor(session.terminal.CursorRow + 1, 1);
      } else {
        screen.SetCursor(kLastRow, 1);
        screen.LineFeed();
      }
    }
    ++session.terminal.CursorRow;
    if (session.terminal.CursorRow > kLastRow) {
      session.terminal.CursorRow = kLastRow;
      // The caller's screen scrolls a line less than the tracked row counts; a bare Enter
      // answer has moved it on already.
      if (session.terminal.LastInput != "\r" && !session.connection.LocalMode) {
        LinkSend(door, kCrLf);
      }
    }
  }
  session.terminal.CursorCol = 1;
  door.console.Refresh();
}

void ClearScreen(Door& door, int& background) {
  SessionInfo& session = door.session;
  session.terminal.CursorRow = 1;
  session.terminal.CursorCol = 1;
  if (background >= 8 && background <= 15) {
    background -= 8;
  } else if (background >= 16 && background <= 23) {
    background -= 16;
  } else if (background >= 24 && background <= 31) {
    background -= 24;
  } else if (background > 31) {
    background = 0;
  }
  const std::string sequence = ColourPrefix(session, 15, background) + "\x1b[2J";
  if (!session.connection.LocalMode) {
    LinkSend(door,
             session.terminal.AnsiDetected ? std::string_view(sequence) : std::string_view("\f"));
  }
  if (session.terminal.LocalDisplay) {
    platform::ScreenModel& screen = door.screen();
    screen.SetCursor(1, 1);
    if (session.terminal.AnsiDetected) {
      screen.Write(sequence);
      screen.Write("\r\n");
    } else {
      screen.SetColour(15, background >= 0 && background <= 7 ? background : 0);
      screen.ClearWindow();
    }
    // The clear wiped the status rows too.
    StatusLine(door);
  }
  door.console.Refresh();
}

void ClearScreen(Door& door, const int& background) {
  int folded = background;
  ClearScreen(door, folded);
}

void LinkSend(Door& door, std::string_view bytes) {
  // The link waits for the caller's line in bounded steps; between them the guards decide
  // whether the session may go on waiting.
  std::int64_t moved_ms = door.clock.MonotonicMs();
  while (door.link.IsOpen()) {
    const platform::SendResult result = door.link.SendSome(bytes, platform::kSendStepMs);
    bytes.remove_prefix(std::min(result.taken, bytes.size()));
    if (result.lost) {
      if (door.session.connection.CarrierEventArmed &&
          !door.session.connection.CarrierLostRunning) {
        CarrierLostExit(door);
      }
      return;
    }
    if (bytes.empty() && !result.queued) {
      return;
    }
    const std::int64_t now = door.clock.MonotonicMs();
    if (result.moved) {
      moved_ms = now;
    }
    if (GuardBlockedSend(door, now - moved_ms)) {
      return;
    }
  }
}

void Show(Door& door, std::string& text, const Style& style) {
  ShowText(door, text, style.fg, style.bg, style.blink, style.beep, style.row, style.col,
           style.newline, style.centre, static_cast<int>(style.letter_case), style.codes);
}

void Show(Door& door, std::string_view text, const Style& style) {
  ShowText(door, text, style.fg, style.bg, style.blink, style.beep, style.row, style.col,
           style.newline, style.centre, static_cast<int>(style.letter_case), style.codes);
}

} // namespace door
