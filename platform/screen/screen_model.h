// The local screen: 80 x 25 cells of CP437 characters with PC text attributes, as the PC's text
// video memory held them. Rows and columns are counted from 1, as the door counts them.
//
// It is the source of truth for what the sysop sees: the console's ANSI.SYS interpreter writes
// into it, the box shadow and the screen save read it back, and a renderer draws it on the
// sysop's terminal. A text window (rows 1 to 23, or 1 to 25) confines line feeds, scrolling and
// clears, so that the status rows 24 and 25 stay put while the window is 1 to 23.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// PC attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  using SavedScreen = std::array<std::uint16_t, std::size_t{kRows} * kCols>;

  ScreenModel();

  // Console write: text with ANSI.SYS sequences (ESC[r;cf and ESC[r;cH, SGR 0, 1, 5, 7, 30-37,
  // 40-47, ESC[2J, ESC[K / ESC[0K, ESC[A/B/C/D, ESC[s / ESC[u), CR, LF, backspace, tab and BEL.
  // The sequences are obeyed, not shown; an unknown or broken sequence is skipped. A sequence
  // split across two writes is completed by the second. Other control bytes are drawn as the
  // PC's picture glyphs, as the DOS console did.
  void Write(std::string_view bytes);
  // Plain write in the current colour: every byte is a glyph except CR, LF, backspace and BEL.
  void WritePlain(std::string_view bytes);

  // Current colour for later writes: foreground 0..15 (16..31 blinking), background 0..7.
  void SetColour(int foreground, int background);
  unsigned char Attribute() const { return attr_; }
  void SetAttribute(unsigned char attr) { attr_ = attr; }

  // Cursor, clamped to the screen.
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  // Text window rows 1..bottom (23 or 25; clamped to 1..25).
  void SetWindow(int bottom_row);
  int WindowBottom() const { return window_bottom_; }
  // Blanks the window in the current colour and homes the cursor.
  void ClearWindow();
  // Blanks all 25 rows in the current colour and homes the cursor (ESC[2J).
  void ClearScreen();

  // One line down, same column; on the window's bottom row the window scrolls up (the new row
  // takes the attribute under the cursor, as the video BIOS scrolls). Below the window the cursor
  // moves down to row 25 and nothing scrolls.
  void LineFeed();
  // Cursor one cell left (to column 80 of the row above from column 1 of a row below the first)
  // and a blank written there; the cell keeps its attribute, as the BIOS teletype writes it.
  void StepBack();

  Cell CellAt(int row, int col) const;
  // Writes a cell directly, leaving the cursor alone (the video BIOS's write character and
  // attribute). Out-of-range cells are ignored.
  void PutCell(int row, int col, unsigned char ch, unsigned char attr);
  // All 2000 cells, row by row: character in the low byte, attribute in the high byte.
  SavedScreen Save() const;

  // The row's characters as UTF-8, trailing blanks included (80 glyphs), for tests and tools.
  // Empty for a row outside the screen.
  std::string RowText(int row) const;

  // Counts every visible change (cells, cursor place and visibility), so that a renderer redraws
  // only when something changed.
  std::uint64_t Generation() const { return generation_; }
  // BEL characters written so far: the model shows nothing for them, a console may beep.
  std::uint64_t BellCount() const { return bells_; }

private:
  Cell& At(int row, int col) {
    return cells_[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  void Touch() { ++generation_; }
  void PutGlyph(unsigned char ch);
  bool Control(unsigned char ch);
  void FinishSequence(char final_byte);
  void Blank(int row, int from_col, int to_col);
  void ScrollWindow();
  void MoveTo(int row, int col);

  std::array<Cell, std::size_t{kRows} * kCols> cells_{};
  int row_ = 1;
  int col_ = 1;
  // A glyph written in column 80 of the last row that can move down (the window's bottom row or
  // row 25) waits to wrap until the next glyph, so that filling that row does not scroll it away.
  bool wrap_pending_ = false;
  int saved_row_ = 1;
  int saved_col_ = 1;
  unsigned char attr_ = 0x07;
  bool cursor_visible_ = true;
  int window_bottom_ = kRows;
  std::uint64_t generation_ = 0;
  std::uint64_t bells_ = 0;
  // ANSI parser state: text, after ESC, inside ESC [ ... final.
  enum class Parse { kText, kEscape, kCsi };
  Parse parse_state_ = Parse::kText;
  std::string params_;
  bool params_bad_ = false;
};

} // namespace platform
