// Tests of the local screen model and its ANSI interpreter.
#include "platform/screen/screen_model.h"

#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr int kFeeds[] = {0, 1}; // 0: one write, 1: byte by byte

void Feed(ScreenModel& screen, std::string_view bytes, bool byte_by_byte) {
  if (!byte_by_byte) {
    screen.Write(bytes);
    return;
  }
  for (char c : bytes) {
    screen.Write(std::string_view(&c, 1));
  }
}

// A row's text with its trailing blanks removed, for short golden rows.
std::string Trimmed(const ScreenModel& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct CellCheck {
  int row;
  int col;
  char ch;
  unsigned char attr;
};

struct WriteCase {
  const char* name;
  std::string input;
  int row; // cursor afterwards
  int col;
  unsigned char attr; // current attribute afterwards
  std::vector<std::pair<int, std::string>> rows;
  std::vector<CellCheck> cells;
};

std::string Esc(std::string_view rest) {
  return "\x1b" + std::string(rest);
}

const std::vector<WriteCase>& WriteCases() {
  static const std::vector<WriteCase> cases = {
      {"position with f", Esc("[5;12fX"), 5, 13, 0x07, {{5, "           X"}}, {}},
      {"position with H", Esc("[2;3HAB"), 2, 5, 0x07, {{2, "  AB"}}, {}},
      {"missing parameters are 1",
       Esc("[9;9f") + Esc("[H") + "A" + Esc("[;4H") + "B" + Esc("[3H") + "C",
       3,
       2,
       0x07,
       {{1, "A  B"}, {3, "C"}},
       {}},
      {"zero parameters are 1", Esc("[0;0fZ"), 1, 2, 0x07, {{1, "Z"}}, {}},
      {"positions are clamped", Esc("[30;90f"), 25, 80, 0x07, {}, {}},
      {"huge numbers are clamped", Esc("[99999999999999;2H"), 25, 2, 0x07, {}, {}},
      {"bright white on black", Esc("[1;37;40mA"), 1, 2, 0x0F, {}, {{1, 1, 'A', 0x0F}}},
      {"ANSI red on blue is PC 4 on 1", Esc("[0;31;44mA"), 1, 2, 0x14, {}, {{1, 1, 'A', 0x14}}},
      {"ANSI yellow on cyan is PC brown on cyan", Esc("[0;33;46m"), 1, 1, 0x36, {}, {}},
      {"ANSI green on magenta", Esc("[0;32;45m"), 1, 1, 0x52, {}, {}},
      {"bright blue blinking keeps bold", Esc("[1;34;40m") + Esc("[5;34;40m"), 1, 1, 0x89, {}, {}},
      {"dim blink loses the reset", Esc("[5;36;40m"), 1, 1, 0x83, {}, {}},
      {"reset", Esc("[1;33;41m") + Esc("[0m"), 1, 1, 0x07, {}, {}},
      {"empty SGR resets", Esc("[1;33;41m") + Esc("[m"), 1, 1, 0x07, {}, {}},
      {"reverse video", Esc("[0;31;42;7m"), 1, 1, 0x42, {}, {}},
      {"clear to end of line",
       Esc("[3;1fABCDEF") + Esc("[3;3f") + Esc("[0;30;47m") + Esc("[K"),
       3,
       3,
       0x70,
       {{3, "AB"}},
       {{3, 2, 'B', 0x07}, {3, 3, ' ', 0x70}, {3, 80, ' ', 0x70}, {4, 1, ' ', 0x07}}},
      {"clear to end of line with 0",
       Esc("[1;1fABCDEF") + Esc("[1;5f") + Esc("[0K"),
       1,
       5,
       0x07,
       {{1, "ABCD"}},
       {}},
      {"cursor up, down, right, left",
       Esc("[10;10f") + Esc("[3A") + "U" + Esc("[B") + Esc("[2C") + "R" + Esc("[5D") + "L",
       8,
       10,
       0x07,
       {{7, "         U"}, {8, "        L   R"}},
       {}},
      {"cursor moves stop at the edges",
       Esc("[2;2f") + Esc("[9A") + Esc("[99D") + "X" + Esc("[200C") + Esc("[40B"),
       25,
       80,
       0x07,
       {{1, "X"}},
       {}},
      {"save and restore the cursor",
       Esc("[4;7f") + Esc("[s") + Esc("[20;20fA") + Esc("[u") + "B",
       4,
       8,
       0x07,
       {{4, "      B"}},
       {}},
      {"carriage return", "AB\rC", 1, 2, 0x07, {{1, "CB"}}, {}},
      {"line feed keeps the column", "AB\nC", 2, 4, 0x07, {{1, "AB"}, {2, "  C"}}, {}},
      {"backspace moves without erasing", "AB\bC\r\b", 1, 1, 0x07, {{1, "AC"}}, {}},
      {"bell shows nothing", "A\aB", 1, 3, 0x07, {{1, "AB"}}, {}},
      {"tab goes to the next stop", "A\tB\tC", 1, 18, 0x07, {{1, "A       B       C"}}, {}},
      {"PC picture glyphs", "\x18\x19\x1a\x0c\x1b\x1b", 1, 5, 0x07, {{1, "↑↓→♀"}}, {}},
      {"unknown final byte is skipped", Esc("[5;5zA"), 1, 2, 0x07, {{1, "A"}}, {}},
      {"private sequence is skipped", Esc("[?25lA") + Esc("[=7hB"), 1, 3, 0x07, {{1, "AB"}}, {}},
      {"two-byte escape is skipped", Esc("cA") + Esc("(BB"), 1, 3, 0x07, {{1, "AB"}}, {}},
      {"escape restarts a sequence", Esc("[12") + Esc("[3;4fA"), 3, 5, 0x07, {{3, "   A"}}, {}},
      {"control byte breaks a sequence", Esc("[12\r\nA"), 2, 2, 0x07, {{2, "A"}}, {}},
      {"glyph byte breaks a sequence", Esc("[1\xdb"), 1, 2, 0x07, {{1, "█"}}, {}},
      {"overlong sequence is skipped",
       Esc("[" + std::string(300, '7') + "HX"),
       1,
       2,
       0x07,
       {{1, "X"}},
       {}},
      {"doubled escape", "\x1b\x1b[2;2fQ", 2, 3, 0x07, {{2, " Q"}}, {}},
  };
  return cases;
}

TEST(ScreenModelWrite, SequencesWholeAndByteByByte) {
  for (const WriteCase& c : WriteCases()) {
    for (int bytewise : kFeeds) {
      SCOPED_TRACE(std::string(c.name) + (bytewise ? " (byte by byte)" : " (whole)"));
      ScreenModel screen;
      Feed(screen, c.input, bytewise != 0);
      EXPECT_EQ(screen.CursorRow(), c.row);
      EXPECT_EQ(screen.CursorCol(), c.col);
      EXPECT_EQ(screen.Attribute(), c.attr);
      for (const auto& [row, text] : c.rows) {
        EXPECT_EQ(Trimmed(screen, row), text) << "row " << row;
      }
      for (const CellCheck& cell : c.cells) {
        const Cell got = screen.CellAt(cell.row, cell.col);
        EXPECT_EQ(got.ch, static_cast<unsigned char>(cell.ch)) << cell.row << "," << cell.col;
        EXPECT_EQ(got.attr, cell.attr) << cell.row << "," << cell.col;
      }
    }
  }
}

TEST(ScreenModelWrite, ClearScreenBlanksAllRowsInTheCurrentColourAndHomes) {
  for (int bytewise : kFeeds) {
    ScreenModel screen;
    screen.SetWindow(23);
    screen.Write(Esc("[24;1fstatus") + Esc("[10;10fbody"));
    Feed(screen, Esc("[1;37;44m") + Esc("[2J"), bytewise != 0);
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.CursorCol(), 1);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(Trimmed(screen, row), "") << row;
      EXPECT_EQ(screen.CellAt(row, 80).attr, 0x1F) << row;
    }
  }
}

TEST(ScreenModelWrite, BellsAreCounted) {
  ScreenModel screen;
  screen.Write("\a\a");
  screen.WritePlain("\a");
  EXPECT_EQ(screen.BellCount(), 3u);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(ScreenModelWrite, PlainWriteShowsEscapeAsAGlyph) {
  ScreenModel screen;
  screen.SetColour(14, 1);
  screen.WritePlain("\x1b[2J\r\nok");
  EXPECT_EQ(Trimmed(screen, 1), "←[2J");
  EXPECT_EQ(Trimmed(screen, 2), "ok");
  EXPECT_EQ(screen.CellAt(2, 1).attr, 0x1E);
}

// Feeds a seeded stream biased towards sequence bytes; the cursor must stay on the screen and
// nothing may crash (the sanitizers watch the rest).
TEST(ScreenModelWrite, RandomBytesKeepTheCursorOnTheScreen) {
  std::mt19937 random(1994);
  const std::string alphabet = "\x1b\x1b[[[;;;0123456789HfJKmABCDsu?\r\n\b\a\tXY\xdb";
  ScreenModel screen;
  screen.SetWindow(23);
  for (int i = 0; i < 200000; ++i) {
    const char c =
        i % 7 == 0 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
    screen.Write(std::string_view(&c, 1));
    ASSERT_GE(screen.CursorRow(), 1);
    ASSERT_LE(screen.CursorRow(), 25);
    ASSERT_GE(screen.CursorCol(), 1);
    ASSERT_LE(screen.CursorCol(), 80);
  }
}

TEST(ScreenModelWrap, GlyphInColumn80WrapsToTheNextLine) {
  ScreenModel screen;
  screen.Write(std::string(80, 'a') + "b");
  EXPECT_EQ(screen.RowText(1), std::string(80, 'a'));
  EXPECT_EQ(Trimmed(screen, 2), "b");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorCol(), 2);

  ScreenModel exact;
  exact.Write(std::string(80, 'a'));
  EXPECT_EQ(exact.CursorRow(), 2);
  EXPECT_EQ(exact.CursorCol(), 1);
}

TEST(ScreenModelWrap, BottomRowScrollsOnlyWhenMoreTextFollows) {
  ScreenModel screen;
  screen.SetWindow(23);
  screen.Write(Esc("[24;1fstatus 24") + Esc("[25;1fstatus 25") + Esc("[1;1ftop"));
  screen.Write(Esc("[23;1f") + std::string(80, 'z'));
  EXPECT_EQ(Trimmed(screen, 1), "top");
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorCol(), 80);

  screen.Write("next");
  EXPECT_EQ(Trimmed(screen, 1), "");
  EXPECT_EQ(screen.RowText(22), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(screen, 23), "next");
  EXPECT_EQ(Trimmed(screen, 24), "status 24");
  EXPECT_EQ(Trimmed(screen, 25), "status 25");
}

TEST(ScreenModelWrap, StepsBackFromAWaitingWrapToColumn80) {
  ScreenModel screen;
  screen.SetWindow(23);
  screen.SetCursor(23, 79);
  screen.Write("xy");
  screen.StepBack();
  EXPECT_EQ(screen.CursorCol(), 80);
  EXPECT_EQ(Trimmed(screen, 23).back(), 'x');
  screen.StepBack();
  EXPECT_EQ(screen.CursorCol(), 79);

  screen.SetCursor(23, 79);
  screen.Write("xyz");
  EXPECT_EQ(screen.RowText(23).substr(78), "xz");
  EXPECT_EQ(Trimmed(screen, 22), "");
}

TEST(ScreenModelWrap, FillingRow25WithTheFullWindowDoesNotScroll) {
  ScreenModel screen;
  screen.Write("top");
  screen.SetWindow(25);
  screen.SetCursor(25, 1);
  screen.SetColour(0, 7);
  screen.WritePlain(std::string(80, ' '));
  EXPECT_EQ(Trimmed(screen, 1), "top");
  EXPECT_EQ(screen.CellAt(25, 80).attr, 0x70);
  EXPECT_EQ(screen.CursorCol(), 80);
}

TEST(ScreenModelWindow, LineFeedScrollsTheWindowOnly) {
  struct Case {
    const char* name;
    int window;
    int start_row;
    int end_row;
    bool scrolled;
  };
  const Case cases[] = {
      {"bottom of window 23 scrolls rows 1-23", 23, 23, 23, true},
      {"above the bottom moves down", 23, 10, 11, false},
      {"row 24 below the window moves to 25", 23, 24, 25, false},
      {"row 25 below the window stays", 23, 25, 25, false},
      {"bottom of window 25 scrolls everything", 25, 25, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    for (int row = 1; row <= 25; ++row) {
      screen.SetCursor(row, 1);
      screen.WritePlain("row " + std::to_string(row));
    }
    screen.SetWindow(c.window);
    screen.SetCursor(c.start_row, 5);
    screen.LineFeed();
    EXPECT_EQ(screen.CursorRow(), c.end_row);
    EXPECT_EQ(screen.CursorCol(), 5);
    EXPECT_EQ(Trimmed(screen, 1), c.scrolled ? "row 2" : "row 1");
    EXPECT_EQ(Trimmed(screen, c.window), c.scrolled ? "" : "row " + std::to_string(c.window));
    if (c.window == 23) {
      EXPECT_EQ(Trimmed(screen, 22), c.scrolled ? "row 23" : "row 22");
      EXPECT_EQ(Trimmed(screen, 24), "row 24");
      EXPECT_EQ(Trimmed(screen, 25), "row 25");
    }
  }
}

TEST(ScreenModelWindow, ScrolledInRowTakesTheAttributeUnderTheCursor) {
  ScreenModel screen;
  screen.SetWindow(23);
  screen.Write(Esc("[0;37;44m") + Esc("[2J") + Esc("[0m") + Esc("[23;1f") + "\r\n");
  EXPECT_EQ(screen.CellAt(23, 1).attr, 0x17);
  EXPECT_EQ(screen.CellAt(24, 1).attr, 0x17); // ESC[2J cleared the status rows too
}

TEST(ScreenModelWindow, ClearWindowLeavesTheStatusRows) {
  ScreenModel screen;
  screen.Write(Esc("[24;1fstatus") + Esc("[5;5fbody"));
  screen.SetWindow(23);
  screen.SetColour(15, 4);
  screen.ClearWindow();
  EXPECT_EQ(Trimmed(screen, 5), "");
  EXPECT_EQ(screen.CellAt(23, 80).attr, 0x4F);
  EXPECT_EQ(Trimmed(screen, 24), "status");
  EXPECT_EQ(screen.CellAt(24, 1).attr, 0x07);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
}

TEST(ScreenModelCells, StepBack) {
  struct Case {
    const char* name;
    int row, col;           // cursor before
    int want_row, want_col; // the blanked cell and the cursor afterwards
  };
  const Case cases[] = {
      {"within a row", 5, 10, 5, 9},
      {"from column 1 to column 80 above", 5, 1, 4, 80},
      {"at the top left corner", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel screen;
    screen.PutCell(c.want_row, c.want_col, 'X', 0x1E);
    screen.SetCursor(c.row, c.col);
    screen.StepBack();
    EXPECT_EQ(screen.CursorRow(), c.want_row);
    EXPECT_EQ(screen.CursorCol(), c.want_col);
    EXPECT_EQ(screen.CellAt(c.want_row, c.want_col), (Cell{' ', 0x1E}));
  }
}

TEST(ScreenModelCells, SetColourPacksThePcAttribute) {
  struct Case {
    int fg, bg;
    unsigned char attr;
  };
  const Case cases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {31, 4, 0xCF}, {16, 7, 0xF0}, {0, 7, 0x70}};
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.SetColour(c.fg, c.bg);
    EXPECT_EQ(screen.Attribute(), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(ScreenModelCells, SaveHoldsCharacterLowAndAttributeHigh) {
  ScreenModel screen;
  screen.PutCell(1, 1, 0xC9, 0xCF);
  screen.PutCell(25, 80, 'Z', 0x70);
  screen.PutCell(26, 1, 'Q', 0x70); // off the screen: ignored
  screen.PutCell(1, 0, 'Q', 0x70);
  const ScreenModel::SavedScreen saved = screen.Save();
  EXPECT_EQ(saved[0], 0xCFC9);
  EXPECT_EQ(saved[1], 0x0720);
  EXPECT_EQ(saved[24 * 80 + 79], 0x705A);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.CellAt(0, 1), Cell{});
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "╔");
  EXPECT_EQ(screen.RowText(26), "");
}

TEST(ScreenModelCells, GenerationMovesOnVisibleChangesOnly) {
  ScreenModel screen;
  auto changed = [&screen](auto&& step) {
    const std::uint64_t before = screen.Generation();
    step();
    return screen.Generation() != before;
  };
  EXPECT_TRUE(changed([&] { screen.Write("A"); }));
  EXPECT_TRUE(changed([&] { screen.SetCursor(3, 3); }));
  EXPECT_TRUE(changed([&] { screen.ShowCursor(false); }));
  EXPECT_FALSE(changed([&] { screen.ShowCursor(false); }));
  EXPECT_FALSE(changed([&] { screen.Write(Esc("[1;31;44m")); }));
  EXPECT_FALSE(changed([&] { screen.SetCursor(3, 3); }));
  EXPECT_TRUE(changed([&] { screen.PutCell(9, 9, 'x', 7); }));
}

} // namespace
} // namespace platform
