// Tests of the sysop's status line, its help page and the minute counters.
#include "door/terminal/status_line_internal.h"

#include "door/terminal/input.h"
#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace door {
namespace {

using platform::ExtendedKey;
namespace scan = platform::scan;

// An 80-column row with the texts at their columns (counted from 1).
std::string Row(const std::vector<std::pair<int, std::string>>& parts) {
  // Starts from 80 blanks, so a comparison with RowText also checks that the columns between the
  // listed texts are blank.
  std::string row(80, ' ');
  for (const auto& [col, text] : parts) {
    // Replaces as many characters as it puts in, which keeps the row at 80 as long as the text
    // ends by column 80. A later part overwrites an earlier one where they overlap.
    row.replace(static_cast<std::size_t>(col - 1), text.size(), text);
  }
  return row;
}

// Formats as the status line sees them: the PCBoard ones carry the sysop's marks.
constexpr DropFormat kPcboardSys{
    .name = "PCBOARD.SYS", .kind = kPcboardSysKind, .sysop_marks = true};
constexpr DropFormat kUsersSys{.name = "USERS.SYS", .kind = kUsersSysKind, .sysop_marks = true};
// Leaves sysop_marks unset, so HasSysopMarks is false and column 74 stays blank whatever SysopNext
// holds.
constexpr DropFormat kDoorSys{.name = "DOOR.SYS", .kind = kDoorSysKind};
constexpr DropFormat kDorinfo{.name = "DORINFOx.DEF", .kind = kDorinfoDefKind};

// A PCBoard caller on node 1 who logged on at 14:00 with an hour left; the clock reads 14:05:09.
struct Caller {
  testing::TestDoor t;
  Caller() {
    SessionInfo& s = t.session;
    s.connection.NodeNumber = 1;
    s.connection.ErrorCorrected = true;
    s.drop.UserName = "JOHN DOE";
    s.names.GameTitle = "RACELOT";
    s.names.GameVersion = " 1.0";
    s.connection.DropFileKind = kPcboardSysKind;
    s.connection.DropFileFormat = &kPcboardSys;
    // The mark is already set, so a first Alt-X clears it to a blank and a second one brings it
    // back.
    s.drop.SysopNext = "X";
    s.time.LogonTime = "14:00";
    s.time.LogonMinute = 14 * 60;
    // Entering the door at minute 845, which is also the clock's minute, gives 0 minutes in the
    // door, 5 used since the logon at 840, and 60 left.
    s.time.StartMinute = 14 * 60 + 5;
    s.time.LogonMinutesLeft = 60;
    s.drop.LastDateOn = "01-27-94";
    s.drop.SecurityLevel = 10;
    s.drop.TimesOn = 5;
    s.drop.Uploads = 3;
    s.drop.Downloads = 7;
    // LeaveStatusRows must put the cursor back at this position after drawing; row 5, column 9
    // differs from the home position, so a missing restore shows.
    s.terminal.CursorRow = 5;
    s.terminal.CursorCol = 9;
  }
  platform::ScreenModel& screen() { return t.door.screen(); }
  // The sysop's extended key, decoded as the line editor decodes it.
  void Press(int scan_code) {
    // SysopKey takes no key argument but reads LastKeyCode from the session, so the decoding has
    // to come first.
    door::DecodeKey(t.session, ExtendedKey(scan_code));
    SysopKey(t.door);
  }
};

// Caller is a base of the fixture and also a type of its own, so that SysopKeys can build a fresh
// one for each of its cases.
struct StatusLineTest : ::testing::Test, Caller {};

TEST_F(StatusLineTest, DrawsBothRowsWithTheirColours) {
  StatusLine(t.door);
  // The 11-character title is centred at (79 - 11) / 2 = 34. The caller's text ends at column 19,
  // so it does not push the title on.
  EXPECT_EQ(screen().RowText(24), Row({{1, "1 (38400E) JOHN DOE"},
                                       {34, "RACELOT 1.0"},
                                       {71, "  5"},
                                       {74, "X"},
                                       {75, "14:00"}}));
  // The three blanks after the 5 are the one TimesOnText adds to a single digit and the two that
  // lead "  Up:Dn=". The time at column 75 is the clock's, while row 24 shows the logon time
  // there.
  EXPECT_EQ(screen().RowText(25), Row({{1, "G"},
                                       {3, "(01-27-94)"},
                                       {15, "Sec(0)=10"},
                                       {27, "Times On= 5   Up:Dn=3:7"},
                                       {60, "HOME=Help"},
                                       {71, " 60"},
                                       {75, "14:05"}}));
  EXPECT_EQ(screen().CellAt(24, 1).attr, 0x4E);
  // A node number below 10 is padded with a blank, and that blank carries the node's colours too.
  EXPECT_EQ(screen().CellAt(24, 2).attr, 0x4E);
  EXPECT_EQ(screen().CellAt(24, 3).attr, 0x70);
  EXPECT_EQ(screen().CellAt(24, 74).attr, 0xF0); // the sysop's mark blinks
  // No text reaches column 80; its colour comes from BlankRow, which paints the full width before
  // the texts are drawn.
  EXPECT_EQ(screen().CellAt(25, 80).attr, 0x70);
  // Back in the output area, where the door's output stopped.
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_EQ(screen().CursorRow(), 5);
  EXPECT_EQ(screen().CursorCol(), 9);
  EXPECT_TRUE(screen().CursorVisible());
  // SetColour(15, 0) puts the foreground in the low four bits and the background in the high ones.
  EXPECT_EQ(screen().Attribute(), 0x0F);
  // Nothing of it goes to the caller.
  EXPECT_EQ(t.link.sent, "");
}

TEST_F(StatusLineTest, LocalSessionAndOtherDropFilesShowNoMarks) {
  // ErrorCorrected is still true from the fixture, yet a local session shows no "E" after the
  // rate.
  t.session.connection.LocalMode = true;
  t.session.connection.ConnectRate = "LOCAL";
  t.session.connection.DropFileKind = kDoorSysKind;
  t.session.connection.DropFileFormat = &kDoorSys;
  t.session.connection.NodeNumber = 12;
  t.session.terminal.AnsiDetected = false;
  StatusLine(t.door);
  EXPECT_EQ(screen().RowText(24).substr(0, 20), "12(LOCAL) JOHN DOE  ");
  // Index 73 is column 74. SysopNext still holds "X", but the DOOR.SYS format has no sysop marks,
  // so it is not drawn.
  EXPECT_EQ(screen().RowText(24).substr(73, 1), " ");
  EXPECT_EQ(screen().RowText(25).substr(0, 2), "A ");
}

TEST_F(StatusLineTest, MinuteCountersAcrossMidnight) {
  // 00:10 is minute 10, below StartMinute 1430, so it counts as 1450. That gives 1450 - 1430 = 20
  // in the door, 1450 - 1420 = 30 used and 60 + 5 - 20 = 45 left; a negative adjustment adds time.
  t.clock.Set({1994, 1, 29, 0, 10, 0});
  t.session.time.StartMinute = 23 * 60 + 50;
  t.session.time.LogonMinute = 23 * 60 + 40;
  t.session.time.SysopTimeAdjust = -5;
  StatusLine(t.door);
  EXPECT_EQ(t.session.time.MinutesInDoor, 20);
  EXPECT_EQ(t.session.time.MinutesUsed, 30);
  EXPECT_EQ(t.session.time.MinutesLeft, 45);
}

TEST_F(StatusLineTest, MinutesColumns) {
  struct Case {
    int logon_minutes_left;
    int sysop_adjust;
    // Four characters from column 70, so a three-place number has a blank in front and both widths
    // end at column 73.
    const char* row25_from_col70;
  } cases[] = {
      {60, 0, "  60"},
      {3, 5, "   0"}, // never below 0
      {999, 0, " 999"},
      {1495, 0, "1495"}, // four places from column 70
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logon_minutes_left);
    t.session.time.LogonMinutesLeft = c.logon_minutes_left;
    t.session.time.SysopTimeAdjust = c.sysop_adjust;
    // The minutes are worked out afresh from LogonMinutesLeft on each call, so the cases do not
    // build on one another. The second one comes to 3 - 5 = -2 and is raised to 0.
    StatusLine(t.door);
    EXPECT_EQ(screen().RowText(25).substr(69, 4), c.row25_from_col70);
  }
}

TEST_F(StatusLineTest, TimesOnFormats) {
  struct Case {
    int times_on;
    const char* shown;
  } cases[] = {
      {0, " 0 "}, {5, " 5 "}, {12, "12"}, {123, "123"}, {1234, "1,234"}, {12345, "12,345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.times_on);
    t.session.drop.TimesOn = c.times_on;
    StatusLine(t.door);
    // Index 26 is column 27. The length adds the 9 characters of "Times On=" and the 8 of "
    // Up:Dn=" to the count's own, so a wrong width of the count shifts the text after it and
    // fails.
    EXPECT_EQ(screen().RowText(25).substr(26, 9 + std::string(c.shown).size() + 8),
              std::string("Times On=") + c.shown + "  Up:Dn=");
  }
}

TEST_F(StatusLineTest, LongNamePushesTheTitleTwoColumnsOn) {
  t.session.drop.UserName = std::string(40, 'N'); // "(38400E) " and the name end at column 51
  StatusLine(t.door);
  // The next free column, 52, lies past the centred 34, so the title moves to 54. The 16
  // characters from column 50 hold the end of the name, the gap of two, the title and one blank.
  EXPECT_EQ(screen().RowText(24).substr(49, 16), "NN  RACELOT 1.0 ");
}

TEST_F(StatusLineTest, LocalDisplayOffStillCountsButDrawsNothing) {
  t.session.terminal.LocalDisplay = false;
  // A value the count cannot give, so the 60 below proves that StatusLine recomputed it before
  // returning early.
  t.session.time.MinutesLeft = 99;
  StatusLine(t.door);
  EXPECT_EQ(t.session.time.MinutesLeft, 60);
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  // Blanked status rows would also read as spaces; the attribute tells them apart, since BlankRow
  // would have left 0x70 here.
  EXPECT_EQ(screen().CellAt(24, 1).attr, 0x07);
}

TEST_F(StatusLineTest, HelpPageVariants) {
  struct Case {
    const DropFormat* format;
    std::string row24;
  } cases[] = {
      {&kPcboardSys,
       "1 ALT-N = NEXT   ALT-X = DOS    ↑ = Time+   ↓ = Time-   → = Level+   ← = Level- "},
      {&kDorinfo,
       "1  ↑ = Add Time     ↓ = Subtract Time     → = Add Level     ← = Subtract Level  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format->name);
    t.session.connection.DropFileKind = c.format->kind;
    t.session.connection.DropFileFormat = c.format;
    // HelpPage is a toggle, and the first case leaves the flag set. Without this reset the second
    // case would get the status line instead of the help page.
    t.session.terminal.HelpLineShown = false;
    // One mark on and two off shows that each letter lands in its own brackets.
    t.session.terminal.PageBell = true;
    HelpPage(t.door);
    EXPECT_TRUE(t.session.terminal.HelpLineShown);
    EXPECT_EQ(screen().RowText(24), c.row24);
    EXPECT_EQ(screen().RowText(25),
              "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat ");
    EXPECT_EQ(screen().CellAt(24, 1).attr, 0x4E);
    EXPECT_EQ(screen().CellAt(24, 40).attr, 0x70);
    EXPECT_EQ(screen().WindowBottom(), 23);
  }
}

TEST_F(StatusLineTest, HomeTogglesHelpAndStatus) {
  // Drawing the status line clears HelpLineShown, so the first Home opens the help page and the
  // second closes it.
  StatusLine(t.door);
  Press(scan::kHome);
  EXPECT_TRUE(t.session.terminal.HelpLineShown);
  EXPECT_EQ(screen().RowText(25).substr(0, 5), "  F3=");
  Press(scan::kHome);
  EXPECT_FALSE(t.session.terminal.HelpLineShown);
  EXPECT_EQ(screen().RowText(25).substr(0, 3), "G (");
}

TEST_F(StatusLineTest, SysopKeys) {
  struct Case {
    const char* name;
    const DropFormat* drop_format;
    // Pressed in order before the check runs; a check may press more keys or set state of its own.
    std::vector<int> keys;
    std::function<void(Caller&)> check;
  } cases[] = {
      {"Up three times with 10 minutes left shows 25",
       &kPcboardSys,
       {scan::kUp, scan::kUp, scan::kUp},
       [](Caller& c) {
         // Each Up lowers SysopTimeAdjust by 5, so the time left is 10 - (-15) - 0 = 25.
         EXPECT_EQ(c.t.session.time.MinutesLeft, 25);
         EXPECT_EQ(c.screen().RowText(25).substr(70, 3), " 25");
       }},
      {"Down takes 5 minutes",
       &kPcboardSys,
       {scan::kDown},
       [](Caller& c) { EXPECT_EQ(c.t.session.time.MinutesLeft, 5); }},
      {"Right and Left change the level",
       &kPcboardSys,
       {scan::kRight, scan::kRight, scan::kLeft},
       [](Caller& c) {
         EXPECT_EQ(c.t.session.drop.SecurityLevel, 11);
         EXPECT_EQ(c.screen().RowText(25).substr(14, 9), "Sec(0)=11");
       }},
      {"Alt-X marks and unmarks",
       &kPcboardSys,
       {scan::kAltX},
       [](Caller& c) {
         EXPECT_EQ(c.t.session.drop.SysopNext, " ");
         c.Press(scan::kAltX);
         EXPECT_EQ(c.t.session.drop.SysopNext, "X");
         EXPECT_EQ(c.screen().RowText(24).substr(73, 1), "X");
       }},
      {"Alt-N on USERS.SYS",
       &kUsersSys,
       {scan::kAltN},
       [](Caller& c) { EXPECT_EQ(c.t.session.drop.SysopNext, "N"); }},
      {"Alt-X does nothing for DORINFOx.DEF",
       &kDorinfo,
       {scan::kAltX, scan::kAltN},
       [](Caller& c) { EXPECT_EQ(c.t.session.drop.SysopNext, "X"); }},
      {"F3 shows the help page with the new mark",
       &kPcboardSys,
       {scan::kF3},
       [](Caller& c) {
         EXPECT_TRUE(c.t.session.terminal.PrinterOn);
         // The toggle keys clear HelpLineShown before calling HelpPage, so the page is drawn with
         // the new mark even when it is already up.
         EXPECT_TRUE(c.t.session.terminal.HelpLineShown);
         EXPECT_EQ(c.screen().RowText(25).substr(10, 3), "[Y]");
       }},
      {"F4 and F7 toggle their marks",
       &kPcboardSys,
       {scan::kF4, scan::kF7, scan::kF7},
       [](Caller& c) {
         EXPECT_TRUE(c.t.session.terminal.PageBell);
         // The second F7 undoes the first.
         EXPECT_FALSE(c.t.session.terminal.CallerAlarm);
         EXPECT_EQ(c.screen().RowText(25).substr(22, 3), "[Y]");
         EXPECT_EQ(c.screen().RowText(25).substr(45, 3), "[N]");
       }},
      {"F10 is ignored during a chat",
       &kPcboardSys,
       {},
       [](Caller& c) {
         // Has to be set before the key is pressed, which is why the case lists no keys and
         // presses F10 itself.
         c.t.session.terminal.ChatActive = true;
         const auto before = c.screen().Save();
         c.Press(scan::kF10);
         EXPECT_EQ(c.screen().Save(), before);
         EXPECT_EQ(c.t.link.sent, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new caller for each case keeps adjustments, levels and toggles from carrying over to the
    // next.
    Caller caller;
    caller.t.session.connection.DropFileKind = c.drop_format->kind;
    caller.t.session.connection.DropFileFormat = c.drop_format;
    caller.t.session.time.LogonMinutesLeft = 10;
    StatusLine(caller.t.door);
    for (int key : c.keys) {
      caller.Press(key);
    }
    c.check(caller);
  }
}

TEST_F(StatusLineTest, F8SendsTheCallerBackWithClosingMessages) {
  try {
    Press(scan::kF8);
    // Reached when SysopKey returns instead of throwing.
    FAIL() << "F8 must end the session";
  } catch (const SessionEnd& end) {
    EXPECT_EQ(end.mode(), "Y");
  }
}

TEST_F(StatusLineTest, F9TurnsTheLocalDisplayOffAndOn) {
  StatusLine(t.door);
  Press(scan::kF9);
  EXPECT_FALSE(t.session.terminal.LocalDisplay);
  // The window is widened to 25 rows before the screen is cleared, so the status rows go blank as
  // well.
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen().RowText(25), std::string(80, ' '));
  EXPECT_FALSE(screen().CursorVisible());
  EXPECT_EQ(screen().WindowBottom(), 25);
  HelpPage(t.door); // nothing is drawn while the display is off
  EXPECT_EQ(screen().RowText(25), std::string(80, ' '));

  // HelpPage has set HelpLineShown although it drew nothing. Turning the display on goes through
  // StatusLine, which clears the flag, so the status line comes back and not the help page.
  Press(scan::kF9);
  EXPECT_TRUE(t.session.terminal.LocalDisplay);
  EXPECT_EQ(screen().RowText(25).substr(0, 3), "G (");
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_TRUE(screen().CursorVisible());
}

} // namespace
} // namespace door
