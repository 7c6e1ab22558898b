// The local screen model and its ANSI.SYS interpreter. Rows and columns count from 1.
#include "platform/screen/screen_model.h"

#include "platform/screen/cp437.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

constexpr char kEsc = 27;

// SGR colour numbers 30-37 / 40-47 come in ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white); PC attributes use the CGA order (black, blue, green, cyan, red,
// magenta, brown, white).
constexpr std::array<unsigned char, 8> kAnsiToPc = {
    0, // black
    4, // red
    2, // green
    6, // yellow / brown
    1, // blue
    5, // magenta
    3, // cyan
    7, // white
};

// A parameter longer than this is not a sequence the door writes; it is skipped whole.
constexpr std::size_t kMaxParams = 64;

} // namespace

ScreenModel::ScreenModel() = default;

void ScreenModel::MoveTo(int row, int col) {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  if (row != row_ || col != col_) {
    row_ = row;
    col_ = col;
    Touch();
  }
  wrap_pending_ = false;
}

void ScreenModel::SetCursor(int row, int col) {
  MoveTo(row, col);
}

void ScreenModel::ShowCursor(bool visible) {
  if (visible != cursor_visible_) {
    cursor_visible_ = visible;
    Touch();
  }
}

void ScreenModel::SetColour(int foreground, int background) {
  int attr = ((background & 7) << 4) | (foreground & 15);
  if ((foreground & 16) != 0) {
    attr |= 0x80;
  }
  attr_ = static_cast<unsigned char>(attr);
}

void ScreenModel::SetWindow(int bottom_row) {
  window_bottom_ = std::clamp(bottom_row, 1, kRows);
}

void ScreenModel::Blank(int row, int from_col, int to_col) {
  for (int col = from_col; col <= to_col; ++col) {
    At(row, col) = Cell{' ', attr_};
  }
  Touch();
}

void ScreenModel::ClearWindow() {
  for (int row = 1; row <= window_bottom_; ++row) {
    Blank(row, 1, kCols);
  }
  MoveTo(1, 1);
}

void ScreenModel::ClearScreen() {
  for (int row = 1; row <= kRows; ++row) {
    Blank(row, 1, kCols);
  }
  MoveTo(1, 1);
}

void ScreenModel::ScrollWindow() {
  const unsigned char fill = At(row_, col_).attr;
  auto first = cells_.begin();
  auto bottom_row = first + static_cast<std::ptrdiff_t>(window_bottom_ - 1) * kCols;
  std::copy(first + kCols, bottom_row + kCols, first);
  std::fill(bottom_row, bottom_row + kCols, Cell{' ', fill});
  Touch();
}

void ScreenModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ == window_bottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
    Touch();
  }
}

void ScreenModel::StepBack() {
  int row = row_;
  int col = col_;
  if (wrap_pending_) {
    // The cursor stands just past column 80: one step back is column 80 itself.
  } else if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kCols;
  }
  MoveTo(row, col);
  At(row_, col_).ch = ' ';
  Touch();
}

Cell ScreenModel::CellAt(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) {
    return {};
  }
  return cells_[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
}

void ScreenModel::PutCell(int row, int col, unsigned char ch, unsigned char attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) {
    return;
  }
  At(row, col) = Cell{ch, attr};
  Touch();
}

ScreenModel::SavedScreen ScreenModel::Save() const {
  SavedScreen saved{};
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    saved[i] = static_cast<std::uint16_t>(cells_[i].ch | (cells_[i].attr << 8));
  }
  return saved;
}

std::string ScreenModel::RowText(int row) const {
  if (row < 1 || row > kRows) {
    return {};
  }
  std::string text;
  for (int col = 1; col <= kCols; ++col) {
    text += cp437::ToUtf8(CellAt(row, col).ch);
  }
  return text;
}

void ScreenModel::PutGlyph(unsigned char ch) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    col_ = 1;
    LineFeed();
  }
  At(row_, col_) = Cell{ch, attr_};
  if (col_ < kCols) {
    ++col_;
  } else if (row_ == window_bottom_ || row_ == kRows) {
    wrap_pending_ = true;
  } else {
    col_ = 1;
    ++row_;
  }
  Touch();
}

// The controls the PC's teletype output obeys; every other byte is a glyph. True when handled.
bool ScreenModel::Control(unsigned char ch) {
  switch (ch) {
  case '\r':
    MoveTo(row_, 1);
    return true;
  case '\n':
    LineFeed();
    return true;
  case '\b':
    MoveTo(row_, wrap_pending_ ? col_ : col_ - 1); // past column 80, one step back is 80
    return true;
  case '\a':
    ++bells_;
    return true;
  default:
    return false;
  }
}

void ScreenModel::WritePlain(std::string_view bytes) {
  for (char c : bytes) {
    const auto ch = static_cast<unsigned char>(c);
    if (!Control(ch)) {
      PutGlyph(ch);
    }
  }
}

void ScreenModel::Write(std::string_view bytes) {
  for (char c : bytes) {
    const auto ch = static_cast<unsigned char>(c);
    switch (parse_state_) {
    case Parse::kText:
      if (ch == kEsc) {
        parse_state_ = Parse::kEscape;
      } else if (ch == '\t') {
        // The DOS console expands a tab with blanks to the next multiple of eight columns.
        do {
          PutGlyph(' ');
        } while (!wrap_pending_ && col_ != 1 && (col_ - 1) % 8 != 0);
      } else if (!Control(ch)) {
        PutGlyph(ch);
      }
      break;
    case Parse::kEscape:
      if (ch == '[') {
        parse_state_ = Parse::kCsi;
        params_.clear();
        params_bad_ = false;
      } else if (ch == kEsc || (ch >= 0x20 && ch <= 0x2F)) {
        // Another ESC starts over; intermediate bytes belong to a sequence not yet ended.
      } else if (ch >= 0x30 && ch <= 0x7E) {
        parse_state_ = Parse::kText; // a two-byte escape sequence ANSI.SYS does not know
      } else {
        parse_state_ = Parse::kText; // a broken sequence: the byte stands for itself
        if (!Control(ch)) {
          PutGlyph(ch);
        }
      }
      break;
    case Parse::kCsi:
      if (ch >= 0x40 && ch <= 0x7E) {
        parse_state_ = Parse::kText;
        if (!params_bad_) {
          FinishSequence(static_cast<char>(ch));
        }
      } else if (ch >= 0x20 && ch <= 0x3F) {
        if (params_.size() < kMaxParams) {
          params_ += static_cast<char>(ch);
        } else {
          params_bad_ = true;
        }
      } else if (ch == kEsc) {
        parse_state_ = Parse::kEscape;
      } else {
        parse_state_ = Parse::kText; // a broken sequence: the byte stands for itself
        if (!Control(ch)) {
          PutGlyph(ch);
        }
      }
      break;
    }
  }
}

namespace {

// Numeric parameters separated by ";"; an empty one is -1 (the default). Anything but digits
// and ";" (a private "?" or "=", intermediates) makes the list unusable.
bool ParseParams(const std::string& text, std::vector<int>& out) {
  out.clear();
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      out.push_back(value);
      value = -1;
    } else {
      return false;
    }
  }
  out.push_back(value);
  return true;
}

// Parameter i, with 0 and missing read as 1 (cursor counts).
int Count(const std::vector<int>& params, std::size_t i) {
  return i < params.size() && params[i] > 0 ? params[i] : 1;
}

} // namespace

void ScreenModel::FinishSequence(char final_byte) {
  std::vector<int> params;
  if (!ParseParams(params_, params)) {
    return;
  }
  const int first = params[0] < 0 ? 0 : params[0];
  switch (final_byte) {
  case 'H':
  case 'f':
    MoveTo(Count(params, 0), Count(params, 1));
    break;
  case 'A':
    MoveTo(row_ - Count(params, 0), col_);
    break;
  case 'B':
    MoveTo(row_ + Count(params, 0), col_);
    break;
  case 'C':
    MoveTo(row_, col_ + Count(params, 0));
    break;
  case 'D':
    MoveTo(row_, col_ - Count(params, 0));
    break;
  case 's':
    saved_row_ = row_;
    saved_col_ = col_;
    break;
  case 'u':
    MoveTo(saved_row_, saved_col_);
    break;
  case 'J':
    if (first == 2) {
      ClearScreen();
    } else if (first == 0) {
      Blank(row_, col_, kCols);
      for (int row = row_ + 1; row <= kRows; ++row) {
        Blank(row, 1, kCols);
      }
    } else if (first == 1) {
      for (int row = 1; row < row_; ++row) {
        Blank(row, 1, kCols);
      }
      Blank(row_, 1, col_);
    }
    break;
  case 'K':
    if (first == 0) {
      Blank(row_, col_, kCols);
    } else if (first == 1) {
      Blank(row_, 1, col_);
    } else if (first == 2) {
      Blank(row_, 1, kCols);
    }
    break;
  case 'm':
    for (int p : params) {
      p = p < 0 ? 0 : p;
      int attr = attr_;
      if (p == 0) {
        attr = 0x07;
      } else if (p == 1) {
        attr |= 0x08;
      } else if (p == 5) {
        attr |= 0x80;
      } else if (p == 7) {
        // Reverse video: foreground and background swap, brightness and blink stay.
        attr = (attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07);
      } else if (p == 22) {
        attr &= ~0x08;
      } else if (p == 25) {
        attr &= ~0x80;
      } else if (p >= 30 && p <= 37) {
        attr = (attr & 0xF8) | kAnsiToPc[static_cast<std::size_t>(p - 30)];
      } else if (p == 39) {
        attr = (attr & 0xF8) | 0x07;
      } else if (p >= 40 && p <= 47) {
        attr = (attr & 0x8F) | (kAnsiToPc[static_cast<std::size_t>(p - 40)] << 4);
      } else if (p == 49) {
        attr &= 0x8F;
      }
      attr_ = static_cast<unsigned char>(attr);
    }
    break;
  default:
    break; // a sequence ANSI.SYS would not obey
  }
}

} // namespace platform
