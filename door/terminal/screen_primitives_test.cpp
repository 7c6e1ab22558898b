// Tests of the screen tools: the framed box and its shadow, line clearing, the screen save and
// repaint, large lettering and attribute packing.
#include "door/terminal/screen_primitives_internal.h"

#include "door/terminal/big_text_font.h"
#include "door/terminal/guards.h"
#include "door/terminal/show_text_internal.h"
#include "door/terminal/status_line.h"
#include "door/testing/test_door.h"
#include "platform/text/fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace door {

namespace {

using testing::TestDoor;

using ascii::Repeat;

// Fills the output area (rows 1 to 23) with one character in one attribute.
void Fill(platform::ScreenModel& screen, unsigned char ch, unsigned char attr) {
  // Cells are put straight into the local screen model, so preparing a background adds nothing to
  // the bytes sent to the caller. Rows 24 and 25 are left as they were.
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      screen.PutCell(row, col, ch, attr);
    }
  }
}

// A door whose local screen is covered with dots in bright cyan on blue, so that a shadow shows
// through, and whose text window keeps the status rows.
struct DottedDoor : TestDoor {
  DottedDoor() {
    door.screen().SetWindow(23);
    // 0x1B is foreground 11 on background 1. A shadow on black turns it into 11 - 8 = 3, so 0x03
    // marks a shadowed dot in the tests below while the dot itself stays readable.
    Fill(door.screen(), '.', 0x1B);
  }
  // Refers to the door's own screen model, not a saved copy, so reads after a drawing call see its
  // result.
  platform::ScreenModel& screen = door.screen();
};

TEST(BOXIT, MainMenuBoxWithItsShadow) {
  DottedDoor t;
  // The cell must be changed before BOXIT runs, because the shadow is worked out from what the
  // local screen shows at the moment of drawing.
  t.screen.PutCell(12, 55, '.', 0x07); // grey under the shadow's second cell on row 12
  BOXIT(t.door, 9, 25, 18, 53, 2, 15, 4, 15, 4, 32, 0, "Main Menu", 0, 7);

  const std::string left = Repeat(".", 24);
  const std::string right = Repeat(".", 27);
  EXPECT_EQ(t.screen.RowText(8), Repeat(".", 80));
  // The inner width is 53 - 25 - 1 = 27 and the title with its two blanks takes 11, which leaves
  // 16. Half of that less one bracket gives 7 horizontals on either side.
  EXPECT_EQ(t.screen.RowText(9), left + "╔═══════╡ Main Menu ╞═══════╗" + right);
  for (int row = 10; row <= 17; ++row) {
    EXPECT_EQ(t.screen.RowText(row), left + "║" + Repeat(" ", 27) + "║" + right) << row;
  }
  EXPECT_EQ(t.screen.RowText(18), left + "╚" + Repeat("═", 27) + "╝" + right);
  EXPECT_EQ(t.screen.RowText(19), Repeat(".", 80));

  // Frame and fill share 15 on 4, packed as 4 * 16 + 15 = 0x4F; the title is 0 on 7, so 0x70. The
  // corner is column 25, followed by seven horizontals in 26 to 32, the left bracket in 33 and the
  // title's leading blank in 34.
  EXPECT_EQ(t.screen.CellAt(9, 25).attr, 0x4F);  // frame
  EXPECT_EQ(t.screen.CellAt(9, 34).attr, 0x70);  // the blank before the title
  EXPECT_EQ(t.screen.CellAt(9, 35).attr, 0x70);  // "M"
  EXPECT_EQ(t.screen.CellAt(9, 45).attr, 0x4F);  // right bracket
  EXPECT_EQ(t.screen.CellAt(13, 40).attr, 0x4F); // fill
  // The shadow: the dots show through one shade darker on black, one row down and two columns
  // right; the cells around it keep their colour.
  for (int row = 10; row <= 18; ++row) {
    // A strip of shadow takes one foreground, that of the last cell read. On row 12 this is the
    // grey 7 in column 55; it is below 9, so it becomes 8, and column 54 gets 8 as well although
    // its own dot was bright cyan.
    const unsigned char expected = row == 12 ? 0x08 : 0x03;
    EXPECT_EQ(t.screen.CellAt(row, 54).attr, expected) << row;
    EXPECT_EQ(t.screen.CellAt(row, 55).attr, expected) << row;
    EXPECT_EQ(t.screen.CellAt(row, 56).attr, 0x1B) << row;
  }
  // The side shadow starts one row below the top border, and the bottom shadow starts at column
  // left + 2 = 27, so these two corner cells keep the background colour.
  EXPECT_EQ(t.screen.CellAt(9, 54).attr, 0x1B);
  EXPECT_EQ(t.screen.CellAt(19, 26).attr, 0x1B);
  for (int col = 27; col <= 55; ++col) {
    EXPECT_EQ(t.screen.CellAt(19, col).attr, 0x03) << col;
  }
  EXPECT_EQ(t.screen.CellAt(19, 56).attr, 0x1B);
  // The caller gets the same shadow.
  EXPECT_NE(t.link.sent.find("\x1b[19;27f\x1b[0;36;40m" + Repeat(".", 29)), std::string::npos);
  // Later plain writes continue in the fill colours.
  EXPECT_EQ(t.screen.Attribute(), 0x4F);
}

// With left at 10, a right edge of 39 gives width 28 and 28 - 11 = 17 free columns: 17 / 2 - 1 = 7
// before the title and 7 + 1 = 8 after. A right edge of 38 gives width 27, so a title may have up
// to 27 - 4 = 23 characters; at 23 no horizontals remain.
TEST(BOXIT, TitlePlacement) {
  struct Case {
    const char* name;
    int right;
    std::string title;
    std::string top;
  } cases[] = {
      {"odd free width puts the extra horizontal after", 39, "Main Menu",
       "╔═══════╡ Main Menu ╞════════╗"},
      {"longest title that fits", 38, std::string(23, 't'), "╔╡ " + std::string(23, 't') + " ╞╗"},
      {"a longer title is dropped", 38, std::string(24, 't'), "╔" + Repeat("═", 27) + "╗"},
      {"no title", 38, "", "╔" + Repeat("═", 27) + "╗"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DottedDoor t;
    BOXIT(t.door, 2, 10, 5, c.right, 2, 15, 4, 15, 4, 32, 8, c.title, 0, 7);
    EXPECT_EQ(t.screen.RowText(2), Repeat(".", 9) + c.top + Repeat(".", 80 - c.right));
  }
}

TEST(BOXIT, BorderStylesOfAnUnfilledBox) {
  struct Case {
    int style;
    std::string top, middle, bottom;
  } cases[] = {
      {1, "┌──┐", "│..│", "└──┘"}, {2, "╔══╗", "║..║", "╚══╝"}, {3, "╓──╖", "║..║", "╙──╜"},
      {4, "╒══╕", "│..│", "╘══╛"}, {0, "    ", " .. ", "    "}, {5, "    ", " .. ", "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    DottedDoor t;
    // Both fill colours are 0, so the interior is not drawn and the dots stay visible between the
    // borders. Styles 0 and 5 lie outside 1 to 4 and fall back to the blank border, which still
    // overwrites the cells it covers.
    BOXIT(t.door, 3, 1, 5, 4, c.style, 7, 0, 0, 0, 32, 8, "", 0, 0);
    EXPECT_EQ(t.screen.RowText(3), c.top + Repeat(".", 76));
    EXPECT_EQ(t.screen.RowText(4), c.middle + Repeat(".", 76));
    EXPECT_EQ(t.screen.RowText(5), c.bottom + Repeat(".", 76));
    EXPECT_EQ(t.screen.RowText(6), Repeat(".", 80)); // shadowBg 8: no shadow
    // Row 6, column 3 is where a bottom shadow would begin (bottom + 1, left + 2). A shadow keeps
    // the characters, so the row text alone could not reveal one; the attribute can.
    EXPECT_EQ(t.screen.CellAt(6, 3).attr, 0x1B);
  }
}

TEST(BOXIT, ShadowStaysOnTheScreenAndOffTheStatusRows) {
  DottedDoor t;
  // This marker sits on the first status row, inside columns 32 to 52 where the second box's
  // bottom shadow would fall if it were drawn there.
  t.screen.PutCell(24, 40, 'S', 0x70);
  // With the right border in column 80 the side shadow would start at 81 and is skipped, while the
  // bottom shadow, columns 72 to 82, is cut at 80.
  BOXIT(t.door, 2, 70, 4, 80, 1, 15, 1, 15, 1, 32, 0, "", 0, 0);
  BOXIT(t.door, 20, 30, 23, 50, 1, 15, 1, 15, 1, 32, 0, "", 0, 0);

  // Right edge: no shadow cell beyond column 80 overwrites the border or wraps.
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(t.screen.CellAt(row, 80).attr, 0x1F) << row;
    // Text running past column 80 would continue in column 1 of the next row, so that cell is the
    // one to check for wrapping.
    EXPECT_EQ(t.screen.CellAt(row + 1, 1).attr, 0x1B) << row;
  }
  // The row text is UTF-8, in which this corner takes three bytes; the last three bytes are
  // therefore the character in column 80.
  EXPECT_EQ(t.screen.RowText(2).substr(t.screen.RowText(2).size() - 3), "┐");
  for (int col = 72; col <= 80; ++col) {
    EXPECT_EQ(t.screen.CellAt(5, col).attr, 0x03) << col;
  }
  // Bottom of the output area: the bottom line stays, the status row is not shadowed.
  EXPECT_EQ(t.screen.RowText(23), Repeat(".", 29) + "└" + Repeat("─", 19) + "┘" + Repeat(".", 30));
  EXPECT_EQ(t.screen.CellAt(23, 40).attr, 0x1F);
  EXPECT_EQ(t.screen.CellAt(24, 40).attr, 0x70);
  // Dropping the bottom shadow does not drop the side shadow: column 51 beside the box is still
  // darkened.
  EXPECT_EQ(t.screen.CellAt(21, 51).attr, 0x03);
}

// CLRMOL's limit is col + count, not the last cell blanked: 75 + 5 = 80 is accepted and blanks
// columns 75 to 79, while 75 + 6 = 81 returns before anything is drawn.
TEST(LineClearing, BlanksTheAreaAndLeavesTheCursorWhereItBegins) {
  struct Case {
    const char* name;
    std::function<void(Door&)> clear;
    bool local_mode = false;
    int row = 0, first = 0, last = 0; // the blanked cells; row 0: nothing happens
    unsigned char attr = 0;
    int end_row = 9, end_col = 9;
  } cases[] = {
      {"CLREOL", [](Door& d) { CLREOL(d, 5, 10, 1); }, false, 5, 10, 80, 0x1F, 5, 10},
      {"CLRMOL", [](Door& d) { CLRMOL(d, 7, 75, 5, 2); }, false, 7, 75, 79, 0x2F, 7, 75},
      {"CLRMOL past column 80", [](Door& d) { CLRMOL(d, 7, 75, 6, 2); }},
      {"CLRSOL", [](Door& d) { CLRSOL(d, 4, 10, 3); }, false, 4, 1, 10, 0x3F, 4, 1},
      {"CLRSOL in local mode", [](Door& d) { CLRSOL(d, 4, 10, 3); }, true, 4, 1, 10, 0x3F, 4, 1},
      {"CLRMOL in local mode", [](Door& d) { CLRMOL(d, 23, 1, 3, 0); }, true, 23, 1, 3, 0x0F, 23,
       1},
      {"CLREOL on row 24", [](Door& d) { CLREOL(d, 24, 1, 0); }},
      {"CLREOL at column 81", [](Door& d) { CLREOL(d, 3, 81, 0); }},
      {"CLRSOL at column 0", [](Door& d) { CLRSOL(d, 3, 0, 0); }},
      {"CLRMOL on row 0", [](Door& d) { CLRMOL(d, 0, 1, 3, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    platform::ScreenModel& screen = t.door.screen();
    screen.SetWindow(23);
    Fill(screen, 'x', 0x07);
    const platform::ScreenModel::SavedScreen before = screen.Save();
    t.session.connection.LocalMode = c.local_mode;
    // None of the cleared areas begins at row 9, column 9, so a cursor still there afterwards
    // shows that the call was refused, and any other position that the call moved it.
    t.session.terminal.CursorRow = 9;
    t.session.terminal.CursorCol = 9;
    c.clear(t.door);

    EXPECT_EQ(t.session.terminal.CursorRow, c.end_row);
    EXPECT_EQ(t.session.terminal.CursorCol, c.end_col);
    if (c.row == 0) {
      EXPECT_EQ(t.link.sent, "");
      EXPECT_EQ(screen.Save(), before);
      continue;
    }
    EXPECT_EQ(screen.CursorRow(), c.end_row);
    EXPECT_EQ(screen.CursorCol(), c.end_col);
    // Local mode suppresses the bytes to the caller but not the clearing of the local screen,
    // which the cell checks below confirm for both modes.
    EXPECT_EQ(t.link.sent.empty(), c.local_mode);
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell cell = screen.CellAt(c.row, col);
      const bool blanked = col >= c.first && col <= c.last;
      EXPECT_EQ(cell.ch, blanked ? ' ' : 'x') << col;
      EXPECT_EQ(cell.attr, blanked ? c.attr : 0x07) << col;
    }
    // The rest of the output area is untouched: nothing scrolled.
    EXPECT_EQ(screen.CellAt(c.row == 1 ? 2 : c.row - 1, 1).ch, 'x');
  }
}

TEST(LineClearing, BytesSentForClearToEndOfLine) {
  TestDoor t;
  CLREOL(t.door, 5, 10, 1);
  // ClearArea positions the caller through an empty Show, which still sends position, colours and
  // reset. The clear itself goes directly through LinkSend, so it carries no position and no
  // closing reset; the second empty Show supplies the reset.
  EXPECT_EQ(t.link.sent, "\x1b[5;10f\x1b[1;37;44m\x1b[0m"   // the caller's cursor to the area
                         "\x1b[1;37;44m\x1b[0K"             // the clear itself
                         "\x1b[5;10f\x1b[1;37;44m\x1b[0m"); // and back where it begins
}

TEST(ScreenRedraw, OneColourGoesOutOneRowPerCall) {
  TestDoor t;
  platform::ScreenModel& screen = t.door.screen();
  screen.SetWindow(23);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The letter depends on row and column, so text shifted by a cell or a row would not match.
      // The single attribute 0x1E, yellow on blue, lets whole rows go out as one run.
      screen.PutCell(row, col, static_cast<unsigned char>('A' + (row + col) % 26), 0x1E);
    }
  }
  const platform::ScreenModel::SavedScreen saved = SCRSAVE(t.door);
  EXPECT_EQ(saved[0], 0x1E00 + 'C');
  // Cells are stored row by row from index 0, so row 23, column 80 is 22 * 80 + 79 = 1839. Its
  // letter is 'A' + 103 % 26 = 'A' + 25, a 'Z'.
  EXPECT_EQ(saved[80 * 22 + 79], 0x1E00 + 'A' + (23 + 80) % 26);

  ScreenRedraw(t.door, saved);
  std::string expected = "\x1b[1;37;40m\x1b[2J";
  for (int row = 1; row <= 23; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1f\x1b[1;33;44m";
    for (int col = 1; col <= 80; ++col) {
      expected += static_cast<char>('A' + (row + col) % 26);
    }
    expected += "\x1b[0m";
    // Row 23 goes out without a line break, since a break there would scroll row 1 off the
    // repainted screen.
    if (row < 23) {
      expected += "\r\n";
    }
  }
  EXPECT_EQ(t.link.sent, expected);
  const platform::ScreenModel::SavedScreen after = screen.Save();
  // The comparison stops after 23 * 80 = 1840 cells because ScreenRedraw does not repaint the
  // status rows; ClearScreen has the status line drawn anew instead.
  for (std::size_t cell = 0; cell < std::size_t{23} * 80; ++cell) {
    ASSERT_EQ(after[cell], saved[cell]) << "row " << cell / 80 + 1 << " column " << cell % 80 + 1;
  }
}

TEST(ScreenRedraw, RepaintsEveryColourAndTheBlink) {
  TestDoor t;
  platform::ScreenModel& screen = t.door.screen();
  screen.SetWindow(23);
  Fill(screen, ' ', 0x07);
  BOXIT(t.door, 3, 5, 8, 30, 2, 14, 1, 7, 1, 176, 0, "Odds", 0, 7);
  ShowText(t.door, "Win *^big^ or }go} home", 10, 0, 0, 0, 12, 3, 0, 0, 0, 1);
  // 0xCF unpacks to foreground 15 + 16 = 31 and background 4. ScreenRedraw turns the 31 into
  // colour 15 with blink, and a bright blinking colour is sent as two prefixes, the second with 5
  // in place of 1.
  screen.PutCell(5, 10, 'B', 0xCF); // blinking bright white on red
  // A colour change in the very last cell sends it by itself into column 80 of row 23. If that
  // write scrolled the output area, the cell comparison below would fail.
  screen.PutCell(23, 80, 'Z', 0x4E);
  const platform::ScreenModel::SavedScreen saved = SCRSAVE(t.door);

  // Drawing the sample has already sent bytes; dropping them makes the search below look at the
  // repaint alone.
  t.link.sent.clear();
  ScreenRedraw(t.door, saved);
  EXPECT_NE(t.link.sent.find("\x1b[1;37;41m\x1b[5;37;41mB"), std::string::npos);
  const platform::ScreenModel::SavedScreen after = screen.Save();
  for (std::size_t cell = 0; cell < std::size_t{23} * 80; ++cell) {
    ASSERT_EQ(after[cell], saved[cell]) << "row " << cell / 80 + 1 << " column " << cell % 80 + 1;
  }
}

TEST(BigText, ErrorBannerOnTheLocalScreenOnly) {
  TestDoor t;
  platform::ScreenModel& screen = t.door.screen();
  Fill(screen, '.', 0x07);
  // Six characters of 8 columns from column 20 reach column 67, leaving 13 dots on the right. The
  // packed attribute is 4 * 16 + 15 + 128 = 207, or 0xCF.
  BigText(t.door, "ERROR!", "#", 8, 20, PackAttribute(31, 4));
  const char* banner[] = {
      "#######.######..######...#####..######.....##...",
      "##......##...##.##...##.##...##.##...##...####..",
      "##......##...##.##...##.##...##.##...##...####..",
      "#####...######..######..##...##.######.....##...",
      "##......##.##...##.##...##...##.##.##......##...",
      "##......##..##..##..##..##...##.##..##..........",
      "#######.##...##.##...##..#####..##...##....##...",
      "................................................",
  };
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(screen.RowText(8 + row), Repeat(".", 19) + banner[row] + Repeat(".", 13));
  }
  EXPECT_EQ(screen.CellAt(8, 20).attr, 0xCF);
  EXPECT_EQ(screen.CellAt(8, 27).attr, 0x07); // a clear bit leaves the cell alone
  EXPECT_EQ(screen.RowText(7), Repeat(".", 80));
  EXPECT_EQ(t.link.sent, "");
}

TEST(BigText, FillCharacterPlacementAndClipping) {
  TestDoor t;
  platform::ScreenModel& screen = t.door.screen();
  // An empty fill text draws full blocks; a character without a glyph still takes its 8 columns.
  BigText(t.door, "-\xC8-", "", 1, 1, 0x0A);
  EXPECT_EQ(screen.RowText(4), " ██████ " + Repeat(" ", 8) + " ██████ " + Repeat(" ", 56));
  EXPECT_EQ(screen.CellAt(4, 2).ch, 219);
  // At the right edge the lettering is cut off, never wrapped.
  BigText(t.door, "--", "=", 10, 75, 0x0A);
  EXPECT_EQ(screen.RowText(13), Repeat(" ", 75) + "=====");
  EXPECT_EQ(screen.RowText(14), Repeat(" ", 80));
  // An empty text draws nothing.
  const platform::ScreenModel::SavedScreen before = screen.Save();
  BigText(t.door, "", "#", 1, 1, 0x0F);
  EXPECT_EQ(screen.Save(), before);
}

TEST(BigTextFont, PrintableGlyphsAreDistinctAndLettersKeepTheirSpacing) {
  std::set<std::array<std::uint8_t, 8>> seen;
  // The range starts after the blank, whose bitmap is empty like those of the codes without a
  // glyph checked at the end.
  for (int ch = 33; ch <= 127; ++ch) {
    SCOPED_TRACE(ch);
    const auto& glyph = BigTextGlyph(static_cast<unsigned char>(ch));
    EXPECT_TRUE(seen.insert(glyph).second) << "same bitmap as another character";
    const bool letter_or_digit =
        (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (letter_or_digit) {
      for (std::uint8_t row : glyph) {
        // BigText draws bit 0x80 in the leftmost column and bit 1 in the rightmost, so a clear bit
        // 1 leaves a gap before the next character.
        EXPECT_EQ(row & 1, 0) << "the rightmost column separates the letters";
      }
    }
  }
  EXPECT_EQ(BigTextGlyph(' '), (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(BigTextGlyph(31), (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(BigTextGlyph(128), (std::array<std::uint8_t, 8>{}));
}

TEST(Attributes, PackAndUnpack) {
  struct Case {
    int fg, bg, attr;
  } cases[] = {{31, 4, 0xCF}, {15, 4, 0x4F}, {7, 0, 0x07},
               {16, 0, 0x80}, {9, 7, 0x79},  {0, 0, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    EXPECT_EQ(PackAttribute(c.fg, c.bg), c.attr);
    // The start values are ones that unpacking cannot produce, so an output left unwritten would
    // be noticed.
    int fg = -1, bg = -1;
    UnpackAttribute(c.attr, fg, bg);
    EXPECT_EQ(fg, c.fg);
    EXPECT_EQ(bg, c.bg);
  }
}

// BOXIT by named fields draws what the positional call draws: every field of the Box, fill
// character and shadow included, reaches its own place.
TEST(BOXIT, NamedFieldsDrawAsThePositionalCall) {
  DottedDoor named;
  // Each call needs its own door: a second box on the same screen would read shadow cells already
  // at 3 and darken them to 8.
  DottedDoor positional;
  BOXIT(named.door, {.top = 3,
                     .left = 5,
                     .bottom = 8,
                     .right = 30,
                     .style = 3,
                     .frame_fg = 14,
                     .frame_bg = 1,
                     .fill_fg = 7,
                     .fill_bg = 2,
                     .fill_char = 176,
                     .shadow_bg = 0,
                     .title = "Odds",
                     .title_fg = 0,
                     .title_bg = 7});
  BOXIT(positional.door, 3, 5, 8, 30, 3, 14, 1, 7, 2, 176, 0, "Odds", 0, 7);
  EXPECT_EQ(named.link.sent, positional.link.sent);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(named.screen.CellAt(row, col).attr, positional.screen.CellAt(row, col).attr)
          << row << "," << col;
      ASSERT_EQ(named.screen.CellAt(row, col).ch, positional.screen.CellAt(row, col).ch)
          << row << "," << col;
    }
  }
}

} // namespace
} // namespace door
