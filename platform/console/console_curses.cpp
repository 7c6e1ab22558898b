// The sysop's console on a terminal: the screen model drawn with ncursesw, the keys read from the
// same terminal without waiting. Rows and columns of the model count from 1, curses's from 0.
//
// Curses is driven through newterm() on the descriptors given, so the sysop's terminal need not
// be the door's standard input and output (those may carry the caller).
#define NCURSES_WIDECHAR 1

#include "platform/console/console_curses_internal.h"

#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/screen/cp437.h"

#include <ncursesw/curses.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <wchar.h>

namespace platform {
namespace console_curses {

ColourDepth DepthFor(bool has_colours, int colours, int colour_pairs) {
  if (!has_colours) {
    return ColourDepth::kNone;
  }
  if (colours >= 16 && colour_pairs >= Pairs(ColourDepth::kSixteen)) {
    return ColourDepth::kSixteen;
  }
  if (colours >= 8 && colour_pairs >= Pairs(ColourDepth::kEight)) {
    return ColourDepth::kEight;
  }
  return ColourDepth::kNone;
}

int CursesColour(int pc_colour) {
  // PC colours 0-7 in CGA order, as curses (ANSI order) numbers them.
  static constexpr std::array<int, 8> kPcToAnsi = {
      0, // black
      4, // blue
      2, // green
      6, // cyan
      1, // red
      5, // magenta
      3, // brown: the terminal's dim yellow
      7, // light grey: the terminal's dim white
  };
  return kPcToAnsi[static_cast<std::size_t>(pc_colour & 7)] + (pc_colour & 8);
}

int Pairs(ColourDepth depth) {
  switch (depth) {
  case ColourDepth::kSixteen:
    return 16 * 8;
  case ColourDepth::kEight:
    return 8 * 8;
  case ColourDepth::kNone:
    break;
  }
  return 1;
}

Look LookFor(unsigned char pc_attr, ColourDepth depth) {
  const int fg = pc_attr & 15;
  const int bg = (pc_attr >> 4) & 7;
  Look look;
  look.blink = (pc_attr & 0x80) != 0;
  int pair = 0;
  switch (depth) {
  case ColourDepth::kSixteen:
    pair = bg * 16 + fg;
    break;
  case ColourDepth::kEight:
    pair = bg * 8 + (fg & 7);
    look.bold = (fg & 8) != 0;
    break;
  case ColourDepth::kNone:
    // As on a monochrome adapter: dark text on grey (the status line) and dark text on any
    // colour are reversed; light text on a colour stays normal.
    look.bold = (fg & 8) != 0;
    look.reverse = bg == 7 || (bg != 0 && (fg & 7) == 0);
    return look;
  }
  // Pair 0 is the terminal's default, set to light grey on black; black on black takes its
  // number instead.
  if (pair == 7) {
    pair = 0;
  } else if (pair == 0) {
    pair = 7;
  }
  look.pair = pair;
  return look;
}

std::string PcKeyForKeyCode(int key_code) {
  // Curses key codes and the PC scan codes of the same keys.
  struct Entry {
    int key_code;
    int scan_code;
  };
  static const Entry kExtended[] = {
      {KEY_F(1), 0x3B},  {KEY_F(2), 0x3C},  {KEY_F(3), 0x3D}, {KEY_F(4), 0x3E}, {KEY_F(5), 0x3F},
      {KEY_F(6), 0x40},  {KEY_F(7), 0x41},  {KEY_F(8), 0x42}, {KEY_F(9), 0x43}, {KEY_F(10), 0x44},
      {KEY_F(11), 0x85}, {KEY_F(12), 0x86}, {KEY_HOME, 0x47}, {KEY_A1, 0x47}, // Home, keypad 7
      {KEY_UP, 0x48},                                                         //
      {KEY_PPAGE, 0x49}, {KEY_A3, 0x49},                                      // Page Up, keypad 9
      {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D},                                   //
      {KEY_END, 0x4F},   {KEY_C1, 0x4F},                                      // End, keypad 1
      {KEY_DOWN, 0x50},                                                       //
      {KEY_NPAGE, 0x51}, {KEY_C3, 0x51},                                      // Page Down, keypad 3
      {KEY_IC, 0x52},    {KEY_DC, 0x53},                                      // Insert, Delete
  };
  if (key_code == KEY_BACKSPACE) {
    return "\b";
  }
  if (key_code == KEY_ENTER) {
    return "\r";
  }
  for (const Entry& entry : kExtended) {
    if (entry.key_code == key_code) {
      return ExtendedKey(entry.scan_code);
    }
  }
  return {};
}

std::string PcKeyForCharacter(char32_t ch) {
  if (ch == '\r' || ch == '\n') {
    return "\r";
  }
  if (ch == '\b' || ch == 0x7F) {
    return "\b";
  }
  if (ch == 0) {
    return {}; // a lone zero byte would read as the start of an extended key
  }
  const int byte = cp437::FromUnicode(ch);
  if (byte < 0) {
    return {};
  }
  return std::string(1, static_cast<char>(byte));
}

std::string PcAltKey(char32_t ch) {
  // PC scan codes of Alt-A to Alt-Z (the letter keys' own scan codes).
  static constexpr std::array<int, 26> kAltLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, // A B C D E F G H I
      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, // J K L M N O P Q R
      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,       // S T U V W X Y Z
  };
  if (ch >= 'a' && ch <= 'z') {
    ch -= 'a' - 'A';
  }
  if (ch >= 'A' && ch <= 'Z') {
    return ExtendedKey(kAltLetters[ch - 'A']);
  }
  // Alt-1 to Alt-9 are 0x78 to 0x80, Alt-0 is 0x81.
  if (ch >= '1' && ch <= '9') {
    return ExtendedKey(0x78 + static_cast<int>(ch - '1'));
  }
  if (ch == '0') {
    return ExtendedKey(0x81);
  }
  return {};
}

void KeyAssembler::Push(std::string key) {
  if (!key.empty()) {
    keys_.push_back(std::move(key));
  }
}

void KeyAssembler::Character(char32_t ch) {
  if (escape_pending_) {
    escape_pending_ = false;
    std::string alt = PcAltKey(ch);
    if (!alt.empty()) {
      Push(std::move(alt));
      return;
    }
    Push("\x1b");
  }
  if (ch == 27) {
    escape_pending_ = true;
    return;
  }
  Push(PcKeyForCharacter(ch));
}

void KeyAssembler::FunctionKey(int key_code) {
  if (escape_pending_) {
    escape_pending_ = false;
    Push("\x1b");
  }
  Push(PcKeyForKeyCode(key_code));
}

void KeyAssembler::InputEnded() {
  if (escape_pending_) {
    escape_pending_ = false;
    Push("\x1b");
  }
}

std::string KeyAssembler::Take() {
  if (keys_.empty()) {
    return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

} // namespace console_curses

namespace {

using console_curses::ColourDepth;

// How long curses waits after an ESC for the rest of a function key's sequence. Terminals send
// Alt-x as ESC x in one write; when the x is no part of a sequence curses hands out the ESC and
// keeps the x, so the read after an ESC tells Alt-x (x is there) from ESC alone (nothing is)
// without a wait of its own.
constexpr int kEscapeDelayMs = 25;

class CursesTerminal;
CursesTerminal* g_live_terminal = nullptr;

// One ncursesw screen on the sysop's terminal.
class CursesTerminal {
public:
  static std::shared_ptr<CursesTerminal> Open(int in_fd, int out_fd);
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Attach(const ScreenModel* model) { model_ = model; }
  // Draws the cells that changed since the last draw (all of them when forced).
  void Draw(bool force);
  void Beep();
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }
  // One input event without waiting: OK with a character, KEY_CODE_YES with a key code, ERR
  // when none is waiting.
  int Read(wint_t& event);
  void Resized() { Draw(true); }
  void EndAtExit();
  // Leaves curses and writes the screen's rows as plain text on the terminal, so that what the
  // door last showed (its goodbye) stays on the sysop's terminal, as it did on the PC's screen.
  void LeaveScreenBehind();

private:
  CursesTerminal(SCREEN* screen, std::FILE* in, std::FILE* out, int out_fd);
  void SetUpColours();
  void ShowTooSmall(int rows, int cols);
  void PlaceCursor();
  // Takes on the terminal's new size after a resize; true when it changed.
  bool FollowTerminalSize();

  SCREEN* screen_;
  std::FILE* in_;
  std::FILE* out_;
  int out_fd_;
  const ScreenModel* model_ = nullptr;
  ColourDepth depth_ = ColourDepth::kNone;
  std::array<wchar_t, 256> glyphs_{};
  std::array<Cell, std::size_t{ScreenModel::kRows} * ScreenModel::kCols> drawn_{};
  bool drawn_valid_ = false; // drawn_ is what the terminal shows
  std::uint64_t drawn_generation_ = 0;
  std::uint64_t bells_seen_ = 0;
  int cursor_shown_ = -1; // curs_set state: -1 unknown
  bool suspended_ = false;
};

void EndLiveTerminalAtExit() {
  if (g_live_terminal != nullptr) {
    g_live_terminal->EndAtExit();
  }
}

// Wide characters need a UTF-8 character type; a BBS may start the door with LANG=C.
void UseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

std::shared_ptr<CursesTerminal> CursesTerminal::Open(int in_fd, int out_fd) {
  if (g_live_terminal != nullptr) {
    return nullptr; // one terminal per process
  }
  UseUtf8CharacterType();
  const int in_copy = dup(in_fd);
  const int out_copy = dup(out_fd);
  std::FILE* in = in_copy >= 0 ? fdopen(in_copy, "r") : nullptr;
  std::FILE* out = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
  SCREEN* screen = nullptr;
  if (in != nullptr && out != nullptr) {
    screen = newterm(nullptr, out, in);
  }
  if (screen == nullptr) {
    if (in != nullptr) {
      std::fclose(in);
    } else if (in_copy >= 0) {
      close(in_copy);
    }
    if (out != nullptr) {
      std::fclose(out);
    } else if (out_copy >= 0) {
      close(out_copy);
    }
    return nullptr;
  }
  auto terminal = std::shared_ptr<CursesTerminal>(new CursesTerminal(screen, in, out, out_fd));
  g_live_terminal = terminal.get();
  static const bool registered = std::atexit(EndLiveTerminalAtExit) == 0;
  (void)registered;
  return terminal;
}

CursesTerminal::CursesTerminal(SCREEN* screen, std::FILE* in, std::FILE* out, int out_fd)
    : screen_(screen), in_(in), out_(out), out_fd_(out_fd) {
  set_term(screen_);
  if (ProcessEnvironment().Get("ESCDELAY").empty()) {
    set_escdelay(kEscapeDelayMs); // a sysop's own ESCDELAY setting wins
  }
  raw(); // the sysop's Ctrl-C and Ctrl-S are keys, not signals or flow control
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  SetUpColours();
  // A glyph the terminal would draw wider than one cell would shift the rest of the row.
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<wchar_t>(cp437::kToUnicode[static_cast<std::size_t>(byte)]);
    glyphs_[static_cast<std::size_t>(byte)] = wcwidth(code) == 1 ? code : L'?';
  }
  glyphs_[0] = L' ';
  glyphs_[0xFF] = L' ';
}

CursesTerminal::~CursesTerminal() {
  if (!suspended_) {
    endwin();
  }
  delscreen(screen_);
  std::fclose(in_);
  std::fclose(out_);
  if (g_live_terminal == this) {
    g_live_terminal = nullptr;
  }
}

void CursesTerminal::EndAtExit() {
  LeaveScreenBehind();
  if (!suspended_) {
    endwin();
    suspended_ = true;
  }
  std::fflush(out_);
}

void CursesTerminal::LeaveScreenBehind() {
  if (suspended_ || model_ == nullptr) {
    return;
  }
  endwin();
  suspended_ = true;
  // The door's output area only: the status rows describe a session that is over.
  int last = 0;
  std::array<std::string, 23> rows;
  for (int row = 1; row <= 23; ++row) {
    std::string text = model_->RowText(row);
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    if (!text.empty()) {
      last = row;
    }
    rows[static_cast<std::size_t>(row - 1)] = std::move(text);
  }
  for (int row = 1; row <= last; ++row) {
    std::fputs(rows[static_cast<std::size_t>(row - 1)].c_str(), out_);
    std::fputs("\r\n", out_);
  }
  std::fflush(out_);
}

void CursesTerminal::SetUpColours() {
  if (has_colors()) {
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  depth_ = console_curses::DepthFor(has_colors(), COLORS, COLOR_PAIRS);
  if (depth_ == ColourDepth::kNone) {
    return;
  }
  const int foregrounds = depth_ == ColourDepth::kSixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const console_curses::Look look =
          console_curses::LookFor(static_cast<unsigned char>(bg << 4 | fg), depth_);
      if (look.pair != 0) {
        init_pair(static_cast<short>(look.pair),
                  static_cast<short>(console_curses::CursesColour(fg)),
                  static_cast<short>(console_curses::CursesColour(bg)));
      }
    }
  }
}

void CursesTerminal::ShowTooSmall(int rows, int cols) {
  werase(stdscr);
  const std::string first = "The local screen needs a terminal of 80 x 25.";
  const std::string second =
      "This one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
  mvwaddnstr(stdscr, 0, 0, first.c_str(), cols);
  if (rows > 1) {
    mvwaddnstr(stdscr, 1, 0, second.c_str(), cols);
  }
  if (cursor_shown_ != 0) {
    curs_set(0);
    cursor_shown_ = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::PlaceCursor() {
  const int want = model_->CursorVisible() ? 1 : 0;
  if (want != cursor_shown_) {
    curs_set(want);
    cursor_shown_ = want;
  }
  wmove(stdscr, model_->CursorRow() - 1, model_->CursorCol() - 1);
}

void CursesTerminal::Draw(bool force) {
  if (suspended_ || model_ == nullptr) {
    return;
  }
  if (model_->BellCount() != bells_seen_) {
    bells_seen_ = model_->BellCount();
    beep();
  }
  if (!force && drawn_valid_ && model_->Generation() == drawn_generation_) {
    return;
  }
  drawn_generation_ = model_->Generation();
  // Curses learns of a resize only when keys are read; the door may be busy drawing a race.
  if (FollowTerminalSize()) {
    force = true;
  }
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < ScreenModel::kRows || cols < ScreenModel::kCols) {
    // The model keeps running; it is drawn again when the terminal grows.
    ShowTooSmall(rows, cols);
    drawn_valid_ = false;
    return;
  }
  if (!drawn_valid_ || force) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell cell = model_->CellAt(row, col);
      Cell& drawn = drawn_[static_cast<std::size_t>((row - 1) * ScreenModel::kCols + col - 1)];
      if (drawn_valid_ && !force && cell == drawn) {
        continue;
      }
      drawn = cell;
      const console_curses::Look look = console_curses::LookFor(cell.attr, depth_);
      attr_t attrs = A_NORMAL;
      attrs |= look.bold ? A_BOLD : A_NORMAL;
      attrs |= look.blink ? A_BLINK : A_NORMAL;
      attrs |= look.reverse ? A_REVERSE : A_NORMAL;
      const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
      cchar_t wide{};
      setcchar(&wide, text, attrs, static_cast<short>(look.pair), nullptr);
      // The bottom-right cell reports ERR because the cursor cannot move on; it is drawn.
      mvwadd_wch(stdscr, row - 1, col - 1, &wide);
    }
  }
  drawn_valid_ = true;
  PlaceCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

bool CursesTerminal::FollowTerminalSize() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0 ||
      (size.ws_row == LINES && size.ws_col == COLS)) {
    return false;
  }
  resizeterm(size.ws_row, size.ws_col);
  return true;
}

void CursesTerminal::Beep() {
  if (suspended_) {
    const ssize_t written = write(out_fd_, "\a", 1);
    (void)written;
    return;
  }
  beep();
}

void CursesTerminal::Suspend() {
  if (suspended_) {
    return;
  }
  endwin();
  std::fflush(out_);
  suspended_ = true;
}

void CursesTerminal::Resume() {
  if (!suspended_) {
    return;
  }
  suspended_ = false;
  FollowTerminalSize(); // the shell may have had the terminal resized
  cursor_shown_ = -1;
  drawn_valid_ = false;
  Draw(true);
}

int CursesTerminal::Read(wint_t& event) {
  if (suspended_) {
    return ERR; // reading would take the terminal back from the shell
  }
  return wget_wch(stdscr, &event);
}

class CursesConsole final : public Console {
public:
  explicit CursesConsole(std::shared_ptr<CursesTerminal> terminal)
      : terminal_(std::move(terminal)) {
    terminal_->Attach(&Screen());
    terminal_->Draw(true);
  }
  ~CursesConsole() override {
    terminal_->LeaveScreenBehind();
    terminal_->Attach(nullptr);
  }
  void Refresh() override { terminal_->Draw(false); }
  void Beep() override { terminal_->Beep(); }
  bool HasTerminal() const override { return true; }
  void Suspend() override { terminal_->Suspend(); }
  void Resume() override { terminal_->Resume(); }

private:
  std::shared_ptr<CursesTerminal> terminal_;
};

// Reads every event that is already waiting into PC keys; when ReadKey returns nothing, nothing
// is left in curses's own buffer either, so that a poll() on the descriptor is exact.
class CursesKeyboard final : public Keyboard {
public:
  CursesKeyboard(std::shared_ptr<CursesTerminal> terminal, int in_fd)
      : terminal_(std::move(terminal)), in_fd_(in_fd) {}

  std::string ReadKey() override {
    if (!assembler_.HasKey()) {
      Pump();
    }
    return assembler_.Take();
  }
  int WaitDescriptor() const override { return in_fd_; }

private:
  void Pump() {
    for (;;) {
      wint_t event = 0;
      const int result = terminal_->Read(event);
      if (result == ERR) {
        assembler_.InputEnded();
        return;
      }
      if (result == KEY_CODE_YES) {
        if (event == KEY_RESIZE) {
          terminal_->Resized();
          continue;
        }
        assembler_.FunctionKey(static_cast<int>(event));
      } else {
        assembler_.Character(static_cast<char32_t>(event));
      }
      if (assembler_.HasKey() && !assembler_.EscapePending()) {
        return;
      }
    }
  }

  std::shared_ptr<CursesTerminal> terminal_;
  int in_fd_;
  console_curses::KeyAssembler assembler_;
};

class NoKeyboard final : public Keyboard {
public:
  std::string ReadKey() override { return {}; }
  int WaitDescriptor() const override { return -1; }
};

} // namespace

LocalConsole HeadlessLocalConsole() {
  return {std::make_unique<HeadlessConsole>(), std::make_unique<NoKeyboard>()};
}

LocalConsole OpenLocalConsole(int in_fd, int out_fd) {
  if (in_fd < 0 || out_fd < 0 || isatty(in_fd) == 0 || isatty(out_fd) == 0) {
    return HeadlessLocalConsole();
  }
  std::shared_ptr<CursesTerminal> terminal = CursesTerminal::Open(in_fd, out_fd);
  if (terminal == nullptr) {
    return HeadlessLocalConsole();
  }
  return {std::make_unique<CursesConsole>(terminal),
          std::make_unique<CursesKeyboard>(terminal, in_fd)};
}

} // namespace platform
