// Screen tools built on ShowText and the local screen model: the framed box with its see-through
// shadow, the line-clearing routines, saving and repainting the screen, large lettering and the
// packing of colour pairs into PC attribute bytes. Rows and columns are counted from 1.
#include "door/terminal/screen_primitives.h"
#include "door/terminal/screen_primitives_internal.h"

#include "door/terminal/big_text_font.h"
#include "door/terminal/show_text.h"
#include "platform/screen/cp437.h"

#include <array>
#include <string>

namespace door {

namespace {

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;

// Border characters of one box style, as CP437 bytes.
struct BoxStyle {
  char top_left, top_right, bottom_left, bottom_right;
  char vertical, horizontal;
  char title_left, title_right;
};

constexpr BoxStyle Style(std::string_view glyphs) {
  return {glyphs[0], glyphs[1], glyphs[2], glyphs[3], glyphs[4], glyphs[5], glyphs[6], glyphs[7]};
}

// Corners (top-left, top-right, bottom-left, bottom-right), vertical, horizontal, and the
// brackets left and right of the title.
constexpr std::array<BoxStyle, 5> kBoxStyles = {
    Style("        "),       // any other style: blanks
    Style("┌┐└┘│─┤├"_cp437), // 1 single
    Style("╔╗╚╝║═╡╞"_cp437), // 2 double
    Style("╓╖╙╜║─┤├"_cp437), // 3 double verticals
    Style("╒╕╘╛│═╡╞"_cp437), // 4 double horizontals
};

const BoxStyle& StyleOf(int style) {
  return kBoxStyles[style >= 1 && style <= 4 ? static_cast<std::size_t>(style) : 0];
}

// Repaints cells (row, first..last) with what the local screen shows there, in the shadow colour:
// the foreground comes from the last cell read, one shade darker, so the shadow is see-through.
void ShadowCells(Door& door, int row, int first, int last, int shadow_bg) {
  // The shadow stays inside the output area: rows 24 and 25 belong to the status line.
  if (row > kLastRow || first > kLastCol) {
    return;
  }
  if (last > kLastCol) {
    last = kLastCol;
  }
  const platform::ScreenModel& screen = door.screen();
  std::string characters;
  int foreground = 8;
  for (int col = first; col <= last; ++col) {
    const platform::Cell cell = screen.CellAt(row, col);
    characters += static_cast<char>(cell.ch);
    const int shown = cell.attr & 15;
    foreground = shown >= 9 ? shown - 8 : 8;
  }
  if (!characters.empty()) {
    Show(door, characters, {.fg = foreground, .bg = shadow_bg, .row = row, .col = first});
  }
}

// The shared pattern of the line-clearing routines: the clearing sequence on the local screen and
// to the caller, and the cursor left where the cleared area begins.
void ClearArea(Door& door, int row, int col, int background, std::string_view clear) {
  SessionInfo& session = door.session;
  const std::string sequence = ColourPrefix(session, 15, background) + std::string(clear);
  platform::ScreenModel& screen = door.screen();
  if (session.terminal.LocalDisplay) {
    // The console device's line break after the sequence is left out: the cursor is placed
    // below, and on row 23 the break would scroll the output area.
    screen.SetCursor(row, col);
    screen.Write(sequence);
  }
  if (!session.connection.LocalMode) {
    Show(door, "", {.fg = 15, .bg = background, .row = row, .col = col});
    LinkSend(door, sequence);
  }
  session.terminal.CursorRow = row;
  session.terminal.CursorCol = col;
  Show(door, "",
       {.fg = 15,
        .bg = background,
        .row = session.terminal.CursorRow,
        .col = session.terminal.CursorCol});
  screen.SetCursor(session.terminal.CursorRow, session.terminal.CursorCol);
  door.console.Refresh();
}

} // namespace

void BOXIT(Door& door, int top, int left, int bottom, int right, int style, int frame_fg,
           int frame_bg, int fill_fg, int fill_bg, int fill_char, int shadow_bg,
           std::string_view title, int title_fg, int title_bg) {
  const BoxStyle& b = StyleOf(style);
  const int width = right - left - 1;
  const int span = width > 0 ? width : 0;
  const bool filled = fill_fg != 0 || fill_bg != 0;
  const bool shadow = shadow_bg < 8;
  const bool has_title = !title.empty() && static_cast<int>(title.size()) <= width - 4;

  if (has_title) {
    std::string t(1, ' ');
    t += title;
    t += ' ';
    const int free_width = width - static_cast<int>(t.size());
    const int before = free_width / 2 - 1;
    const int after = before + free_width % 2;
    Show(door, std::string(1, b.top_left) + std::string(before, b.horizontal) + b.title_left,
         {.fg = frame_fg, .bg = frame_bg, .row = top, .col = left});
    Show(door, t, {.fg = title_fg, .bg = title_bg, .row = 0, .col = 0});
    Show(door, std::string(1, b.title_right) + std::string(after, b.horizontal) + b.top_right,
         {.fg = frame_fg, .bg = frame_bg, .row = 0, .col = 0});
  } else {
    Show(door, std::string(1, b.top_left) + std::string(span, b.horizontal) + b.top_right,
         {.fg = frame_fg, .bg = frame_bg, .row = top, .col = left});
  }

  const std::string fill(span, static_cast<char>(fill_char));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    Show(door, std::string(1, b.vertical),
         {.fg = frame_fg, .bg = frame_bg, .row = row, .col = left});
    if (filled) {
      Show(door, fill, {.fg = fill_fg, .bg = fill_bg, .row = row, .col = left + 1});
    }
    Show(door, std::string(1, b.vertical),
         {.fg = frame_fg, .bg = frame_bg, .row = row, .col = right});
    if (shadow) {
      ShadowCells(door, row, right + 1, right + 2, shadow_bg);
    }
  }

  Show(door, std::string(1, b.bottom_left) + std::string(span, b.horizontal) + b.bottom_right,
       {.fg = frame_fg, .bg = frame_bg, .row = bottom, .col = left});
  if (shadow) {
    ShadowCells(door, bottom, right + 1, right + 2, shadow_bg);
    ShadowCells(door, bottom + 1, left + 2, right + 2, shadow_bg);
  }
  if (filled) {
    door.screen().SetColour(fill_fg, fill_bg);
  }
}

void CLREOL(Door& door, int row, int col, int background) {
  if (row < 1 || row > kLastRow || col < 1 || col > kLastCol) {
    return;
  }
  ClearArea(door, row, col, background, "\x1b[0K");
}

void CLRMOL(Door& door, int row, int col, int count, int background) {
  if (row < 1 || row > kLastRow || col < 1 || col > kLastCol || count < 0 ||
      col + count > kLastCol) {
    return;
  }
  ClearArea(door, row, col, background, std::string(static_cast<std::size_t>(count), ' '));
}

void CLRSOL(Door& door, int row, int col, int background) {
  if (row < 1 || row > kLastRow || col < 1 || col > kLastCol) {
    return;
  }
  ClearArea(door, row, 1, background, std::string(static_cast<std::size_t>(col), ' '));
}

platform::ScreenModel::SavedScreen SCRSAVE(Door& door) {
  return door.screen().Save();
}

void ScreenRedraw(Door& door, const platform::ScreenModel::SavedScreen& saved) {
  ClearScreen(door, 0);
  struct Colours {
    int foreground = 0;
    int background = 0;
    bool blink = false;
    bool operator==(const Colours&) const = default;
  };
  const auto colours_of = [&saved](std::size_t index) {
    Colours c;
    UnpackAttribute(saved[index] >> 8, c.foreground, c.background);
    c.blink = c.foreground > 15;
    if (c.blink) {
      c.foreground -= 16;
    }
    return c;
  };
  const auto show = [&door](std::string_view text, const Colours& c, bool newline) {
    Show(door, text,
         {.fg = c.foreground,
          .bg = c.background,
          .blink = c.blink,
          .row = 0,
          .col = 0,
          .newline = newline});
  };

  // The first run takes the colours of the first cell, so that a screen of one colour goes out
  // one row per call.
  Colours previous = colours_of(0);
  std::string run;
  for (int row = 1; row <= kLastRow; ++row) {
    for (int col = 1; col <= kLastCol; ++col) {
      const auto index =
          static_cast<std::size_t>(row - 1) * kLastCol + static_cast<std::size_t>(col - 1);
      const char ch = static_cast<char>(saved[index] & 0xFF);
      const Colours current = colours_of(index);
      if (current == previous) {
        run += ch;
        continue;
      }
      // A colour change closes the run; the differing cell goes out by itself.
      if (!run.empty()) {
        show(run, previous, false);
        run.clear();
      }
      show(std::string_view(&ch, 1), current, false);
      previous = current;
    }
    show(run, previous, row < kLastRow);
    run.clear();
  }
}

void BigText(Door& door, std::string_view text, std::string_view fill_text, int row, int col,
             int attribute) {
  const unsigned char fill = fill_text.empty() ? static_cast<unsigned char>(219)
                                               : static_cast<unsigned char>(fill_text[0]);
  platform::ScreenModel& screen = door.screen();
  const auto attr = static_cast<unsigned char>(attribute);
  for (int glyph_row = 0; glyph_row < 8; ++glyph_row) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t bits =
          BigTextGlyph(static_cast<unsigned char>(text[i]))[static_cast<std::size_t>(glyph_row)];
      for (int bit = 0; bit < 8; ++bit) {
        if ((bits & (0x80 >> bit)) != 0) {
          screen.PutCell(row + glyph_row, col + static_cast<int>(i) * 8 + bit, fill, attr);
        }
      }
    }
  }
  door.console.Refresh();
}

int PackAttribute(int foreground, int background) {
  return background * 16 + (foreground & 15) + ((foreground & 16) != 0 ? 128 : 0);
}

void UnpackAttribute(int attribute, int& foreground, int& background) {
  foreground = (attribute & 15) + ((attribute & 128) != 0 ? 16 : 0);
  background = (attribute / 16) & 7;
}

void BOXIT(Door& door, const Box& box) {
  BOXIT(door, box.top, box.left, box.bottom, box.right, box.style, box.frame_fg, box.frame_bg,
        box.fill_fg, box.fill_bg, box.fill_char, box.shadow_bg, box.title, box.title_fg,
        box.title_bg);
}

} // namespace door
