// Tests of coded colour text: the bytes ShowText sends, the terminal flags, case conversion and
// the local screen's mirror.
#include "door/terminal/show_text_internal.h"

#include "door/terminal/guards.h"
#include "door/terminal/status_line.h"
#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <string>

namespace door {

namespace {

using testing::TestDoor;

// Colour prefixes as the caller receives them.
const std::string kReset = "\x1b[0m";
const std::string kWhite = "\x1b[1;37;40m";    // 15 on 0
const std::string kGreen = "\x1b[1;32;40m";    // 10 on 0
const std::string kDimCyan = "\x1b[0;36;40m";  // 3 on 0
const std::string kDimWhite = "\x1b[0;37;44m"; // 7 on 1

// The sequence puts the row before the column and ends in `f`, one of the two ANSI final bytes for
// cursor positioning, so an expected string built with `H` would not match. At(5, 12) gives ESC
// `[5;12f`.
std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f";
}

// `n` must not be negative: the cast would turn it into a huge count and the string constructor
// would throw.
std::string Blank(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The local screen's row 1 holding `text` at `col`.
std::string LocalRow(int col, const std::string& text) {
  // The row is padded to 80 columns because RowText is compared as a full row. "Quit" at column 3
  // gives 2 blanks, 4 letters and 74 blanks. Text that runs past column 80 would make the last
  // count negative.
  return Blank(col - 1) + text + Blank(80 - (col - 1) - static_cast<int>(text.size()));
}

// The palette numbers and the ANSI digits have the lowest and the highest of their three colour
// bits swapped: 4 becomes 31, 1 becomes 34 and 6 becomes 33, while 2, 5 and 7 stay. A foreground
// of 8 or more adds bold, so 14 is 8 + 6 and gives `1;33`. The last rows cover values out of range
// and ColorOn clear, which both end at bright white on black.
TEST(AnsiColour, FragmentsPerColourPair) {
  struct Case {
    int fg, bg;
    bool colour_on;
    std::string fg_part, bg_part;
  } cases[] = {
      {0, 0, true, "\x1b[0;30;", "40m"},  {4, 1, true, "\x1b[0;31;", "44m"},
      {6, 6, true, "\x1b[0;33;", "43m"},  {8, 2, true, "\x1b[1;30;", "42m"},
      {9, 4, true, "\x1b[1;34;", "41m"},  {14, 7, true, "\x1b[1;33;", "47m"},
      {16, 8, true, "\x1b[1;37;", "40m"}, {-1, -1, true, "\x1b[1;37;", "40m"},
      {3, 5, false, "\x1b[1;37;", "40m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fg) + " on " + std::to_string(c.bg));
    SessionInfo session;
    session.terminal.ColorOn = c.colour_on;
    std::string fg_part, bg_part;
    AnsiColour(session, c.fg, c.bg, fg_part, bg_part);
    EXPECT_EQ(fg_part, c.fg_part);
    EXPECT_EQ(bg_part, c.bg_part);
    // Both fragments have a fixed length: 7 characters for the foreground with its ESC and 3 for
    // the background, for every pair in the table.
    EXPECT_EQ(ColourPrefix(session, c.fg, c.bg).size(), 10u);
  }
}

// One call of ShowText and everything the caller receives.
TEST(ShowText, BytesSentToTheCaller) {
  // This local type hides the header's enum Case inside the test. The cases name their fields, and
  // C++ requires designators in declaration order, so moving a field here breaks the cases that
  // use it.
  struct Case {
    const char* name;
    // A code character opens a run and the same character closes it. `*` before it takes the dim
    // colour: `@` is 11, `*@` is 3. For `*@Q@` the call's colours go out first although no text
    // precedes the run, then a reset, the run's prefix, Q, a reset, the call's colours again and
    // the final reset.
    std::string text;
    // A blinking prefix starts with 5 and carries neither 0 nor 1, so it leaves boldness as it
    // was. Bright blinking text therefore needs the ordinary prefix before it: foreground 14 sends
    // `1;33;40m` and then `5;33;40m`. A dim colour such as 2 sends `5;32;40m` alone, and inside a
    // text the reset before it has already cleared bold.
    int fg = 15, bg = 0, blink = 0, beep = 0, row = 1, col = 1, newline = 0, centre = 0;
    int codes = 1;
    // Each flag removes a layer of the output: without `colour` the position, the visible text and
    // the final reset remain, without `ansi` only the visible text, and with `local_mode` nothing
    // is sent, not even the bell or the line break.
    bool ansi = true, colour = true, local_mode = false;
    // The tracked cursor before the call counts only where the row or column asked for is 0. The
    // plain caller's case starts at column 10 but asks for column 1, so its four letters end at 5,
    // even though no positioning is sent.
    int start_row = 1, start_col = 1;
    // The centred cases agree with (80 - length) / 2 over the visible characters: 40 give column
    // 20, and 79 give 0, which is raised to 1. A text of 81 characters keeps the column asked for.
    std::string sent;
    // The end column is the start plus the visible length, held at 80: 81 characters from column 5
    // would reach 86 and end at 80. Columns count from 1, so the default of 0 makes a case fail if
    // it forgets to state its own.
    int end_row = 1, end_col = 0;
  } cases[] = {
      {.name = "dim run",
       .text = "*@Q@",
       .sent = At(1, 1) + kWhite + kReset + kDimCyan + "Q" + kReset + kWhite + kReset,
       .end_col = 2},
      {.name = "blinking bright run keeps bold",
       .text = "%}Q}uit",
       .fg = 10,
       .sent = At(1, 1) + kGreen + kReset + kWhite + "\x1b[5;37;40mQ" + kReset + kGreen + "uit" +
               kReset,
       .end_col = 5},
      {.name = "blinking dim run with %*",
       .text = "a%*~x~b",
       .fg = 7,
       .bg = 1,
       .sent = At(1, 1) + kDimWhite + "a" + kReset + "\x1b[5;34;44mx" + kReset + kDimWhite + "b" +
               kReset,
       .end_col = 4},
      {.name = "blinking dim run with *%",
       .text = "*%~x~",
       .fg = 7,
       .bg = 1,
       .sent = At(1, 1) + kDimWhite + kReset + "\x1b[5;34;44mx" + kReset + kDimWhite + kReset,
       .end_col = 2},
      {.name = "text after a sub-run returns to the call's colours",
       .text = "}a@b@c}d",
       .fg = 7,
       .bg = 1,
       .sent = At(1, 1) + kDimWhite + kReset + "\x1b[1;37;44ma" + kReset + "\x1b[1;36;44mb" +
               kReset + kDimWhite + "c" + kReset + kDimWhite + "d" + kReset,
       .end_col = 5},
      {.name = "a pair reaches past the end of its enclosing run",
       .text = "}a@b}c@d",
       .fg = 7,
       .bg = 1,
       .sent = At(1, 1) + kDimWhite + kReset + "\x1b[1;37;44ma" + kReset + "\x1b[1;36;44mb" +
               kReset + kDimWhite + "c" + kReset + kDimWhite + "d" + kReset,
       .end_col = 5},
      {.name = "blinking call: bright text gets its prefix twice",
       .text = "ab",
       .fg = 14,
       .blink = 1,
       .sent = At(1, 1) + "\x1b[1;33;40m\x1b[5;33;40mab" + kReset,
       .end_col = 3},
      {.name = "blinking call: the text around a run blinks, the run does not",
       .text = "x}y}z",
       .fg = 2,
       .blink = 1,
       .sent =
           At(1, 1) + "\x1b[5;32;40mx" + kReset + kWhite + "y" + kReset + "\x1b[5;32;40mz" + kReset,
       .end_col = 4},
      {.name = "lone code is shown",
       .text = "a@b",
       .sent = At(1, 1) + kWhite + "a@b" + kReset,
       .end_col = 4},
      {.name = "codes off shows the code characters",
       .text = "}Q}uit",
       .codes = 0,
       .sent = At(1, 1) + kWhite + "}Q}uit" + kReset,
       .end_col = 7},
      {.name = "colour off: positioning and the visible text only",
       .text = "}Q}uit",
       .row = 5,
       .col = 12,
       .colour = false,
       .sent = At(5, 12) + "Quit" + kReset,
       .end_row = 5,
       .end_col = 16},
      {.name = "colour off: an unpaired prefixed code is dropped from the plain copy",
       .text = "*@x",
       .colour = false,
       .sent = At(1, 1) + "x" + kReset,
       .end_col = 2},
      {.name = "plain caller: visible text alone",
       .text = "}Q}uit",
       .ansi = false,
       .start_col = 10,
       .sent = "Quit",
       .end_col = 5},
      {.name = "beep follows the final reset",
       .text = "hi",
       .beep = 1,
       .sent = At(1, 1) + kWhite + "hi" + kReset + "\a",
       .end_col = 3},
      {.name = "newline sends CR LF after the text",
       .text = "hi",
       .row = 3,
       .newline = 1,
       .sent = At(3, 1) + kWhite + "hi" + kReset + "\r\n",
       .end_row = 4,
       .end_col = 1},
      {.name = "local mode sends nothing",
       .text = "hi",
       .beep = 1,
       .row = 23,
       .newline = 1,
       .local_mode = true,
       .sent = "",
       .end_row = 23,
       .end_col = 1},
      {.name = "row and column 0 continue at the tracked cursor",
       .text = "x",
       .row = 0,
       .col = 0,
       .start_row = 7,
       .start_col = 33,
       .sent = At(7, 33) + kWhite + "x" + kReset,
       .end_row = 7,
       .end_col = 34},
      {.name = "row 30 is clamped to 23, a tracked column of 90 to 80",
       .text = "x",
       .row = 30,
       .col = 0,
       .start_col = 90,
       .sent = At(23, 80) + kWhite + "x" + kReset,
       .end_row = 23,
       .end_col = 80},
      {.name = "centring 40 characters puts them at column 20",
       .text = std::string(40, 'c'),
       .col = 5,
       .centre = 1,
       .colour = false,
       .sent = At(1, 20) + std::string(40, 'c') + kReset,
       .end_col = 60},
      {.name = "centring measures the visible text",
       .text = "}" + std::string(40, 'c') + "}",
       .centre = 1,
       .colour = false,
       .sent = At(1, 20) + std::string(40, 'c') + kReset,
       .end_col = 60},
      {.name = "centring 79 characters puts them at column 1",
       .text = std::string(79, 'c'),
       .col = 5,
       .centre = 1,
       .colour = false,
       .sent = At(1, 1) + std::string(79, 'c') + kReset,
       .end_col = 80},
      {.name = "81 characters are not centred",
       .text = std::string(81, 'c'),
       .col = 5,
       .centre = 1,
       .colour = false,
       .sent = At(1, 5) + std::string(81, 'c') + kReset,
       .end_col = 80},
      {.name = "centre other than 1 does not centre",
       .text = "abc",
       .col = 5,
       .centre = -1,
       .colour = false,
       .sent = At(1, 5) + "abc" + kReset,
       .end_col = 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new door for each case keeps the sent bytes and the cursor of one case out of the next.
    TestDoor t;
    t.session.terminal.AnsiDetected = c.ansi;
    t.session.terminal.ColorOn = c.colour;
    t.session.connection.LocalMode = c.local_mode;
    t.session.terminal.CursorRow = c.start_row;
    t.session.terminal.CursorCol = c.start_col;
    // The view selects the overload for constant text. The case mode stays 0 here, as case
    // conversion has its own test.
    ShowText(t.door, std::string_view(c.text), c.fg, c.bg, c.blink, c.beep, c.row, c.col, c.newline,
             c.centre, 0, c.codes);
    EXPECT_EQ(t.link.sent, c.sent);
    EXPECT_EQ(t.session.terminal.CursorRow, c.end_row);
    EXPECT_EQ(t.session.terminal.CursorCol, c.end_col);
  }
}

// "}Q}uit" in green with a beep and a line break, under every combination of the four flags.
TEST(ShowText, EveryCombinationOfTheTerminalFlags) {
  const std::string coloured =
      At(2, 3) + kGreen + kReset + kWhite + "Q" + kReset + kGreen + "uit" + kReset + "\a\r\n";
  const std::string ansi_plain = At(2, 3) + "Quit" + kReset + "\a\r\n";
  const std::string plain = "Quit\a\r\n";
  // Each of the four low bits stands for one flag, so 0..15 covers all combinations. For example,
  // 12 is an ANSI caller with colour, with LocalMode and LocalDisplay off.
  for (int flags = 0; flags < 16; ++flags) {
    const bool local_mode = (flags & 1) != 0;
    const bool local_display = (flags & 2) != 0;
    const bool ansi = (flags & 4) != 0;
    const bool colour = (flags & 8) != 0;
    SCOPED_TRACE(std::string("LocalMode ") + (local_mode ? "on" : "off") + ", LocalDisplay " +
                 (local_display ? "on" : "off") + ", AnsiDetected " + (ansi ? "on" : "off") +
                 ", ColorOn " + (colour ? "on" : "off"));
    TestDoor t;
    t.session.connection.LocalMode = local_mode;
    t.session.terminal.LocalDisplay = local_display;
    t.session.terminal.AnsiDetected = ansi;
    t.session.terminal.ColorOn = colour;
    // The output area is rows 1..23; row 24 stays outside it and does not scroll.
    t.door.screen().SetWindow(23);
    ShowText(t.door, "}Q}uit", 10, 0, 0, 1, 2, 3, 1, 0, 0, 1);

    // The order of the choices matters: local mode silences the line whatever the other flags say,
    // and ColorOn makes a difference only for an ANSI caller. The bell and CR LF reach a plain
    // caller too.
    EXPECT_EQ(t.link.sent, local_mode ? "" : (ansi ? (colour ? coloured : ansi_plain) : plain));
    // The cursor is tracked under all sixteen combinations, even when nothing is sent or drawn:
    // the text starts on row 2 and the line break leads to row 3, column 1.
    EXPECT_EQ(t.session.terminal.CursorRow, 3);
    EXPECT_EQ(t.session.terminal.CursorCol, 1);
    const platform::ScreenModel& screen = t.door.screen();
    EXPECT_EQ(screen.RowText(2), local_display ? LocalRow(3, "Quit") : Blank(80));
    // An attribute holds the background in its high digit and the foreground in its low one: 0x0F
    // is the run's 15 on 0, 0x0A the call's 10 on 0.
    if (local_display && ansi && colour) {
      EXPECT_EQ(screen.CellAt(2, 3).attr, 0x0F);
      EXPECT_EQ(screen.CellAt(2, 4).attr, 0x0A);
    }
    // The bell goes to the caller only.
    EXPECT_EQ(t.console.beeps, 0);
  }
}

// Modes other than 1 and -1 leave the letters alone, as the case with mode 2 shows. The code
// characters are no letters, so the conversion leaves the runs intact.
TEST(ShowText, CaseConversionIsWrittenBack) {
  struct Case {
    int mode;
    std::string converted;
  } cases[] = {{1, "}Q}UIT 7X"}, {-1, "}q}uit 7x"}, {0, "}q}UiT 7x"}, {2, "}q}UiT 7x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TestDoor t;
    // With colour off the caller gets just position, visible text and reset, so the expected bytes
    // need no colour prefixes.
    t.session.terminal.ColorOn = false;
    // It must be a variable that is not constant: only that overload writes the converted text
    // back.
    std::string text = "}q}UiT 7x";
    ShowText(t.door, text, 15, 0, 0, 0, 1, 1, 0, 0, c.mode, 1);
    EXPECT_EQ(text, c.converted);
    // Cuts the two `}` at positions 0 and 2 out of the converted text: `}Q}UIT 7X` leaves `QUIT
    // 7X`.
    const std::string visible = c.converted.substr(1, 1) + c.converted.substr(3);
    EXPECT_EQ(t.link.sent, At(1, 1) + visible + kReset);
  }
}

TEST(ShowText, LocalScreenShowsTheRunsInTheirColours) {
  TestDoor t;
  // Local mode stops only the sending; the local screen is still drawn.
  t.session.connection.LocalMode = true;
  ShowText(t.door, "Pick %}Q}uit or *^X^", 7, 1, 0, 0, 4, 10, 0, 0, 0, 1);
  const platform::ScreenModel& screen = t.door.screen();
  // The codes take no columns: "Pick " fills 10..14, Q stands at 15, "uit" at 16..18 and X at 23,
  // which leaves the cursor at 24.
  EXPECT_EQ(screen.RowText(4), LocalRow(10, "Pick Quit or X"));
  EXPECT_EQ(screen.CellAt(4, 10).attr, 0x17); // "Pick": 7 on 1
  // 0x9F is the blink bit 0x80 plus background 1 (0x10) plus foreground 15. Runs change the
  // foreground and the blinking but keep the call's background.
  EXPECT_EQ(screen.CellAt(4, 15).attr, 0x9F); // "Q": blinking 15 on 1
  EXPECT_EQ(screen.CellAt(4, 16).attr, 0x17); // "uit"
  EXPECT_EQ(screen.CellAt(4, 23).attr, 0x14); // "X": 4 on 1
  // Later plain writes use bright white on black.
  EXPECT_EQ(screen.Attribute(), 0x0F);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorCol(), 24);
}

// A line break begun on row 23 sends CR LF twice, one begun higher up sends it once. Three from
// row 22 make 1 + 2 + 2 = 5. When LastInput is exactly one carriage return, each break sends a
// single CR LF, which makes 3. The tracked row stops at 23 either way.
TEST(NewLines, SecondLineFeedAtTheBottomUnlessEnterWasTheLastAnswer) {
  struct Case {
    const char* name;
    int count, start_row;
    std::string last_input;
    bool local_mode;
    int crlfs;
    int end_row;
  } cases[] = {
      {"three from row 22", 3, 22, "", false, 5, 23},
      {"after a bare Enter", 3, 22, "\r", false, 3, 23},
      {"after an answer that only begins with Enter", 2, 23, "\rx", false, 4, 23},
      {"above the bottom", 2, 5, "", false, 2, 7},
      {"local mode", 3, 22, "", true, 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.session.terminal.CursorRow = c.start_row;
    t.session.terminal.CursorCol = 40;
    t.session.terminal.LastInput = c.last_input;
    t.session.connection.LocalMode = c.local_mode;
    NewLines(t.door, c.count);
    std::string expected;
    for (int i = 0; i < c.crlfs; ++i) {
      expected += "\r\n";
    }
    EXPECT_EQ(t.link.sent, expected);
    EXPECT_EQ(t.session.terminal.CursorRow, c.end_row);
    EXPECT_EQ(t.session.terminal.CursorCol, 1);
  }
}

TEST(NewLines, CountBelowOneDoesNothing) {
  TestDoor t;
  t.session.terminal.CursorRow = 5;
  // Column 40 would reveal a stray line break, since a real one returns the cursor to column 1.
  t.session.terminal.CursorCol = 40;
  NewLines(t.door, 0);
  NewLines(t.door, -2);
  EXPECT_EQ(t.link.sent, "");
  EXPECT_EQ(t.session.terminal.CursorRow, 5);
  EXPECT_EQ(t.session.terminal.CursorCol, 40);
}

TEST(NewLines, LocalScreenScrollsInsideTheOutputArea) {
  TestDoor t;
  platform::ScreenModel& screen = t.door.screen();
  screen.SetWindow(23);
  // A marker on row 24, below the output area, which the scrolling must leave in place.
  screen.PutCell(24, 1, 'S', 0x70);
  ShowText(t.door, "top", 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  // A row filled to column 80 has moved the console's cursor on already; the line break must
  // not add another line.
  ShowText(t.door, std::string(80, 'w'), 15, 0, 0, 0, 22, 1, 1, 0, 0, 0);
  // "top" still on row 1 proves that nothing has scrolled so far. The line break after row 22 only
  // moved the cursor to row 23.
  EXPECT_EQ(screen.RowText(1), LocalRow(1, "top"));
  EXPECT_EQ(screen.RowText(22), std::string(80, 'w'));
  // The line break on the last row of the area scrolls it by one: "bottom" moves from 23 to 22,
  // the filled row from 22 to 21, and row 1 drops out.
  ShowText(t.door, "bottom", 15, 0, 0, 0, 23, 1, 1, 0, 0, 0);
  EXPECT_EQ(screen.RowText(22), LocalRow(1, "bottom"));
  EXPECT_EQ(screen.RowText(21), std::string(80, 'w'));
  EXPECT_EQ(screen.RowText(1), Blank(80)); // "top" scrolled away
  EXPECT_EQ(screen.CellAt(24, 1).ch, 'S');
  EXPECT_EQ(t.session.terminal.CursorRow, 23);
}

// Values 8..31 keep their remainder by 8, so 12 becomes 4 and 23 becomes 7; from 32 on the result
// is 0.
TEST(ClearScreen, FoldsTheBackgroundAndWritesItBack) {
  struct Case {
    int given, folded;
  } cases[] = {{0, 0},  {5, 5},  {8, 0},  {12, 4}, {15, 7}, {16, 0},
               {23, 7}, {24, 0}, {31, 7}, {32, 0}, {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TestDoor t;
    // A variable that is not constant picks the overload that writes the folded value back.
    int background = c.given;
    ClearScreen(t.door, background);
    EXPECT_EQ(background, c.folded);
    // The colour goes out before the erase, because many terminals fill the erased screen with the
    // background that is current at that moment.
    EXPECT_EQ(t.link.sent, ColourPrefix(t.session, 15, c.folded) + "\x1b[2J");
  }
}

TEST(ClearScreen, ClearsBothScreensToTheBackground) {
  struct Case {
    const char* name;
    bool ansi, local_mode, local_display;
    std::string sent;
  } cases[] = {
      {"ANSI caller", true, false, true, "\x1b[1;37;41m\x1b[2J"},
      {"plain caller gets a form feed", false, false, true, "\f"},
      {"local mode", true, true, true, ""},
      {"local display off", true, false, false, "\x1b[1;37;41m\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.session.terminal.AnsiDetected = c.ansi;
    t.session.connection.LocalMode = c.local_mode;
    t.session.terminal.LocalDisplay = c.local_display;
    platform::ScreenModel& screen = t.door.screen();
    screen.SetWindow(23);
    screen.PutCell(10, 40, 'x', 0x07);
    // The cursor starts away from home, so that the checks for row 1 and column 1 prove that it
    // was moved.
    t.session.terminal.CursorRow = 9;
    t.session.terminal.CursorCol = 9;
    // The literal picks the overload with the const reference. Background 12 folds to 4, which is
    // `41m` for the caller and the high digit of 0x4F on the local screen.
    ClearScreen(t.door, 12);
    EXPECT_EQ(t.link.sent, c.sent);
    EXPECT_EQ(t.session.terminal.CursorRow, 1);
    EXPECT_EQ(t.session.terminal.CursorCol, 1);
    const platform::Cell cell = screen.CellAt(10, 40);
    if (c.local_display) {
      EXPECT_EQ(cell.ch, ' ');
      EXPECT_EQ(cell.attr, 0x4F);
      EXPECT_NE(screen.RowText(24), Blank(80)) << "the status line is drawn again";
    } else {
      // With LocalDisplay off the local cells stay as they were, while the caller's screen is
      // still cleared and the tracked cursor still goes home.
      EXPECT_EQ(cell.ch, 'x');
    }
  }
}

// SessionEnd is thrown only when the event is armed and the carrier-lost exit is not running yet.
// The second condition keeps output sent during that exit from starting it again.
TEST(LinkSend, LostCarrierEndsTheSessionOnlyWhileTheEventIsArmed) {
  struct Case {
    const char* name;
    bool armed, running;
    bool ends;
  } cases[] = {
      {"armed", true, false, true},
      {"not armed yet", false, false, false},
      {"exit already under way", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.session.connection.CarrierEventArmed = c.armed;
    t.session.connection.CarrierLostRunning = c.running;
    // The carrier drops after three bytes, so "hel" is all that goes out in each case, whether the
    // session ends or not.
    t.link.drop_carrier_after = 3;
    bool ended = false;
    try {
      LinkSend(t.door, "hello");
    } catch (const SessionEnd& end) {
      ended = true;
      EXPECT_EQ(end.mode(), "N");
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(t.link.sent, "hel");
  }
}

// The closed link is checked ahead of the carrier: although the event is armed and the carrier
// lost, no SessionEnd may come out, as nothing here catches it and the test would fail.
TEST(LinkSend, ClosedLinkSendsNothing) {
  TestDoor t;
  t.session.connection.CarrierEventArmed = true;
  t.link.Close();
  t.link.carrier_lost = true;
  LinkSend(t.door, "hello");
  EXPECT_EQ(t.link.sent, "");
}

// Show passes each named field to ShowText in its own place: a field that went to a neighbour's
// place would change what the caller receives or where the cursor ends.
TEST(Show, EachNamedFieldReachesItsPlace) {
  // The name differs from the other tests' Case because the cases below need the header's enum
  // Case, which a local type of that name would hide.
  struct NamedCase {
    const char* name;
    Style style;
    // The order is that of ShowText's parameters after the text. Places left out of an initialiser
    // are zero, so `{14, 1, 0, 0, 3, 7}` also means no new line, no centring, case kept and codes
    // off.
    int positional[10]; // fg, bg, blink, beep, row, col, newline, centre, case, codes
  };
  // Within a case the two colours, the row and the column are four different numbers, so
  // exchanging any two of them changes the bytes. Each flag is switched on in a case of its own.
  const NamedCase cases[] = {
      {"colours and position", {.fg = 14, .bg = 1, .row = 3, .col = 7}, {14, 1, 0, 0, 3, 7}},
      {"blink", {.fg = 12, .bg = 2, .blink = true, .row = 4, .col = 9}, {12, 2, 1, 0, 4, 9}},
      {"beep", {.fg = 11, .bg = 3, .beep = true, .row = 5, .col = 2}, {11, 3, 0, 1, 5, 2}},
      {"newline", {.fg = 10, .bg = 4, .row = 6, .col = 3, .newline = true}, {10, 4, 0, 0, 6, 3, 1}},
      {"centre", {.fg = 9, .bg = 5, .row = 7, .col = 4, .centre = true}, {9, 5, 0, 0, 7, 4, 0, 1}},
      {"upper case",
       {.fg = 13, .bg = 6, .row = 8, .col = 5, .letter_case = Case::kUpper},
       {13, 6, 0, 0, 8, 5, 0, 0, 1}},
      {"lower case",
       {.fg = 7, .bg = 0, .row = 9, .col = 6, .letter_case = Case::kLower},
       {7, 0, 0, 0, 9, 6, 0, 0, -1}},
      {"codes",
       {.fg = 15, .bg = 1, .row = 2, .col = 8, .codes = true},
       {15, 1, 0, 0, 2, 8, 0, 0, 0, 1}},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor named;
    TestDoor positional;
    // The text has both upper and lower case and two coded runs, so that either case conversion
    // and the codes flag change the result. Each call gets its own copy, because the conversion
    // overwrites it.
    std::string named_text = "Pick }Q}uit or *^X^";
    std::string positional_text = named_text;
    Show(named.door, named_text, c.style);
    const int* p = c.positional;
    ShowText(positional.door, positional_text, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
             p[9]);
    EXPECT_EQ(named.link.sent, positional.link.sent);
    EXPECT_EQ(named_text, positional_text) << "the case conversion is written back alike";
    EXPECT_EQ(named.session.terminal.CursorRow, positional.session.terminal.CursorRow);
    EXPECT_EQ(named.session.terminal.CursorCol, positional.session.terminal.CursorCol);
    // The rows in the table are nonzero and lie above the bottom, so the text stays on the row
    // asked for even after a line break.
    EXPECT_EQ(named.door.screen().RowText(c.style.row),
              positional.door.screen().RowText(c.style.row));
  }
}

} // namespace
} // namespace door
