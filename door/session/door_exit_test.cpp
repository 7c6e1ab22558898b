// The door's ends against the test doubles: the closing messages and their centring, the
// write-back, the error screen and the error log, and the top level that catches every end.
#include "door/session/door_exit_internal.h"

#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace door {
namespace {

namespace fs = std::filesystem;

// A remote DOOR.SYS session whose drop file is written back to DOOR.SYS in the test folder.
void DoorSysSession(testing::TestDoor& td) {
  td.session.names.GameTitle = "RACELOT";
  // The blanks around the name let the closing line show that ClosingMessages trims it before use.
  td.session.names.BbsName = "  Mudville BBS ";
  td.session.connection.DropFileKind = kDoorSysKind;
  td.session.connection.DropFilePath = "DOOR.SYS";
  // Armed here so that a test can see the exit disarm it.
  td.session.connection.CarrierEventArmed = true;
}

// DoorSysSession sets only the path and creates no file, so a DOOR.SYS in the folder means that
// WriteDropFile ran.
bool DropFileWritten(const testing::TestDoor& td) {
  return fs::exists(td.dir.path() / "DOOR.SYS");
}

bool ScreenHas(testing::TestDoor& td, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    // Each row is searched by itself, so a text wrapped over two rows would not be found.
    if (td.door.screen().RowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The blanks sent right before the text.
int BlanksBefore(const std::string& sent, std::string_view text) {
  const auto at = sent.find(text);
  if (at == std::string::npos) {
    // -1 keeps a text that was never sent apart from one sent with no blanks before it, which
    // gives 0.
    return -1;
  }
  int blanks = 0;
  // Walks back from the text; i > 0 is tested first, so sent[i - 1] stays inside the string when
  // the blanks reach its very start.
  for (auto i = at; i > 0 && sent[i - 1] == ' '; --i) {
    ++blanks;
  }
  return blanks;
}

// The mode decides the goodbye alone. The write-back and the closing of files follow in each row,
// and LocalMode only spares the link.
TEST(DoorExit, ClosingMessagesOnlyForYButTheDropFileAlways) {
  struct Case {
    std::string mode;
    bool local_mode; // no caller on the link (a local drop file), not local by command line
    bool closing;
  } cases[] = {
      {"Y", false, true}, {"y", false, true}, {"N", false, false},
      {"", false, false}, {"Y", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode \"" + c.mode + "\"" + (c.local_mode ? " local" : ""));
    testing::TestDoor td;
    DoorSysSession(td);
    td.session.connection.LocalMode = c.local_mode;
    // An open configuration file with a line still unread, so that the reset in DoorExit has
    // something to close.
    td.door.config_file = std::make_unique<platform::TextInput>(std::vector<std::string>{"5"});
    DoorExit(td.door, c.mode);
    EXPECT_EQ(ScreenHas(td, "Thank you for using RACELOT"), c.closing);
    EXPECT_EQ(ScreenHas(td, "Please wait while Mudville BBS reloads."), c.closing);
    if (!c.local_mode) {
      EXPECT_EQ(td.link.sent.find("Thank you for using") != std::string::npos, c.closing);
    }
    EXPECT_TRUE(DropFileWritten(td));
    EXPECT_EQ(td.link.IsOpen(), c.local_mode) << "the link is closed unless local";
    EXPECT_EQ(td.door.config_file, nullptr) << "every file is closed";
    EXPECT_FALSE(td.session.connection.CarrierEventArmed);
  }
}

TEST(DoorExit, LocalByCommandLineOnlyReturnsToDos) {
  testing::TestDoor td;
  DoorSysSession(td);
  // DoorExit returns before it reaches the link for a game started with LOCAL, so the link is
  // closed beforehand, as such a game never opens one.
  td.link.Close();
  td.session.connection.LocalByCommandLine = true;
  td.session.connection.LocalMode = true;
  // "Y" would bring the closing messages in a normal exit; the early return for LocalByCommandLine
  // comes before the mode is looked at.
  DoorExit(td.door, "Y");
  EXPECT_TRUE(ScreenHas(td, "Returning you to DOS"));
  EXPECT_FALSE(ScreenHas(td, "Thank you"));
  EXPECT_FALSE(DropFileWritten(td));
}

TEST(DoorExit, PlainTerminalGetsBlanksThatCentreTheClosingLines) {
  struct Case {
    std::string title;
    std::string bbs_name;
    int thank_you_blanks;
    int reload_blanks;
  } cases[] = {
      // Measured as 78 characters at most: a 60-character title leaves one blank.
      {std::string(60, 'T'), "Mudville", 1, 22}, // 35 -> 22.5 -> 22
      {"RACELOT", "Mudvil", 26, 24},             // 27 -> 26.5 -> 26; 33 -> 23.5 -> 24
      {"ABCDE", " Mud ", 28, 25},                // 25 -> 27.5 -> 28; 30 -> 25
      {"RACELOTS", std::string(70, 'B'), 26, 1}, // 28 -> 26; 97 cut to 78 -> 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.bbs_name);
    testing::TestDoor td;
    DoorSysSession(td);
    // Without ANSI, ClosingLine counts the blanks itself. The text searched for below runs across
    // the "^" colour code before the title, so it matches only if that code puts no bytes into
    // what is sent.
    td.session.terminal.AnsiDetected = false;
    td.session.terminal.ColorOn = false;
    td.session.names.GameTitle = c.title;
    td.session.names.BbsName = c.bbs_name;
    DoorExit(td.door, "Y");
    EXPECT_EQ(BlanksBefore(td.link.sent, "Thank you for using " + c.title), c.thank_you_blanks);
    EXPECT_EQ(BlanksBefore(td.link.sent, "Please wait while "), c.reload_blanks);
  }
}

TEST(DoorExit, AnsiTerminalLeavesTheCentringToShowText) {
  testing::TestDoor td;
  DoorSysSession(td);
  DoorExit(td.door, "Y");
  // 0 and not -1: the text did reach the caller, with no blanks put before it. The search stops
  // ahead of the title, where the colour code sits.
  EXPECT_EQ(BlanksBefore(td.link.sent, "Thank you for using "), 0);
  EXPECT_EQ(BlanksBefore(td.link.sent, "Please wait while "), 0);
  bool centred = false;
  for (int row = 1; row <= 23; ++row) {
    const auto at = td.door.screen().RowText(row).find("Thank you for using RACELOT");
    // RowText is indexed from 0. The 27 characters centred on 80 columns begin near index 26,
    // while an uncentred line would begin at 0.
    centred = centred || (at != std::string::npos && at > 20);
  }
  EXPECT_TRUE(centred);
}

TEST(ErrorLogLine, PrintsCodeLineDateAndTime) {
  struct Case {
    int code;
    int line;
    platform::LocalTime when;
    std::string expected;
  } cases[] = {
      {53, 0, {1994, 1, 28, 14, 5, 9}, "Kelvor: ERROR #  53  in Line 0  ON 01-28-1994 AT 14:05:09"},
      {8, 30, {2026, 12, 3, 0, 0, 0}, "Kelvor: ERROR #  8  in Line 30  ON 12-03-2026 AT 00:00:00"},
      {-5,
       -1,
       {1999, 10, 31, 23, 59, 59},
       "Kelvor: ERROR # -5  in Line-1  ON 10-31-1999 AT 23:59:59"},
      {32767,
       75,
       {2000, 2, 29, 9, 7, 3},
       "Kelvor: ERROR #  32767  in Line 75  ON 02-29-2000 AT 09:07:03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorLogLine(c.code, c.line, c.when), c.expected);
  }
}

TEST(DoorError, ShowsTheErrorTellsTheCallerAndAppendsToTheLog) {
  testing::TestDoor td;
  DoorSysSession(td);
  td.clock.Set({1994, 1, 28, 14, 5, 9});
  td.keyboard.Type("x", 700); // a key ends the pause
  // Only what DoorError adds is compared, whatever the link holds already.
  const std::string sent_before = td.link.sent;
  DoorError(td.door, 8, 12, "open /srv/bbs/RACELOT.USR: No such file");

  // Column 20 is index 19. The 15 characters of "Undefined error" fill columns 20 to 34 and two
  // blanks follow, so "Aborting" begins in column 37, where the colour changes.
  EXPECT_EQ(td.door.screen().RowText(20).substr(19, 32), "Undefined error  Aborting.......");
  // Colour 28 is 16 + 12: the blink bit 0x80 together with light red 0x0C.
  EXPECT_EQ(td.door.screen().CellAt(20, 20).attr, 0x8C) << "blinking light red";
  EXPECT_EQ(td.door.screen().CellAt(20, 37).attr, 0x0F) << "bright white";
  // 207 is 128 for blink, 4 * 16 for the red background and 15 for bright white.
  EXPECT_EQ(td.door.screen().CellAt(8, 20).attr, 207) << "the ERROR! banner";
  // The local screen shows the detail as it came; the caller's line below has it through
  // InPlainWords, which turns "open" into "cannot open".
  EXPECT_EQ(td.door.screen().RowText(22).substr(0, 40), "open /srv/bbs/RACELOT.USR: No such file ");
  // The key at 700 ms cut the two-second pause short.
  EXPECT_EQ(td.clock.MonotonicMs(), 700);
  EXPECT_EQ(td.link.sent.substr(sent_before.size()),
            "\x1b[0m\r\nERROR! Undefined error (cannot open /srv/bbs/RACELOT.USR: No such file). "
            "The door has to stop; please tell the sysop.\r\n");
  EXPECT_FALSE(DropFileWritten(td));

  // No key is waiting now, so the pause runs its full 2000 ms. The clock goes from 700 to 2700 ms
  // after 14:05:09, hence 14:05:11 in the second entry, which is appended after the first.
  DoorError(td.door, 53, 0);
  EXPECT_EQ(td.dir.Read("KELVOR.ERR"),
            "Kelvor: ERROR #  8  in Line 12  ON 01-28-1994 AT 14:05:09\r\n"
            "Kelvor: ERROR #  53  in Line 0  ON 01-28-1994 AT 14:05:11\r\n");
  EXPECT_TRUE(td.system_log.entries.empty());
}

// Each control byte in the detail becomes one blank, so ESC and BEL leave "/a [2J b". LocalMode or
// a closed link makes TellCallerOfError return before it sends.
TEST(DoorError, OnlyACallerOnAnOpenLinkIsToldAndInPlainText) {
  struct Case {
    std::string what;
    std::function<void(testing::TestDoor&)> set_up;
    std::string detail;
    std::string told; // empty: nothing sent
  } cases[] = {
      {"a plain terminal", [](testing::TestDoor& td) { td.session.terminal.AnsiDetected = false; },
       "", "\r\nERROR! File not found. The door has to stop; please tell the sysop.\r\n"},
      {"controls in the detail", [](testing::TestDoor&) {},
       "open /a\x1b[2J\x07"
       "b: gone",
       "\x1b[0m\r\nERROR! File not found (cannot open /a [2J b: gone). The door has to stop; "
       "please "
       "tell the sysop.\r\n"},
      {"the sysop's own game",
       [](testing::TestDoor& td) { td.session.connection.LocalMode = true; }, "", ""},
      {"a line already closed", [](testing::TestDoor& td) { td.link.Close(); }, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    DoorSysSession(td);
    c.set_up(td);
    const std::string sent_before = td.link.sent;
    DoorError(td.door, 53, 0, c.detail);
    EXPECT_EQ(td.link.sent.substr(sent_before.size()), c.told);
  }
}

// Code 8 is a gap inside the table; 0 and -53 lie outside it. All three get the fallback text.
TEST(ErrorText, KnownCodesAndTheRest) {
  struct Case {
    int code;
    std::string_view text;
  } cases[] = {{53, "File not found"},         {62, "Input Past End"},  {76, "Path not found"},
               {75, "Path/File access error"}, {1, "NEXT without FOR"}, {8, "Undefined error"},
               {0, "Undefined error"},         {-53, "Undefined error"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
  }
}

// The columns tell the two ends apart: DoorExit writes the drop file and closes the link, while
// DoorError does neither and leaves a log line. ProgramEnd runs neither of them, so it leaves no
// file and an open link.
TEST(RunDoorSession, EveryEndIsCaughtAndTheExitCodeIsZero) {
  struct Case {
    std::string what;
    std::function<void(testing::TestDoor&)> body;
    bool drop_file;
    std::string log; // the start of the error log's line; empty: no log
    bool link_open;
  } cases[] = {
      {"session end N", [](testing::TestDoor&) { throw SessionEnd{EndReason::kCarrier}; }, true, "",
       false},
      {"run-time error",
       [](testing::TestDoor&) { throw platform::RuntimeError(62, 7, "input past end"); }, false,
       "Kelvor: ERROR #  62  in Line 7 ", true},
      {"program end", [](testing::TestDoor&) { throw ProgramEnd{}; }, false, "", true},
      {"fault of the program", [](testing::TestDoor&) { throw std::out_of_range("at"); }, false,
       "Kelvor: ERROR #  5 ", true},
      {"error while exiting",
       [](testing::TestDoor& td) {
         // Makes the write-back itself fail. The inner guarded step in RunDoorSession turns that
         // into DoorError with code 76, and the link stays open because DoorExit closes it only
         // after WriteDropFile.
         td.session.connection.DropFilePath = "Q:\\DOOR.SYS";
         throw SessionEnd{EndReason::kSysop};
       },
       false, "Kelvor: ERROR #  76 ", true},
      {"carrier lost while exiting",
       [](testing::TestDoor& td) {
         // The closing messages now go to a dead link. DoorExit has disarmed the carrier event
         // first, so the write-back and the close still take place.
         td.link.carrier_lost = true;
         throw SessionEnd{EndReason::kSysop};
       },
       true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    DoorSysSession(td);
    EXPECT_EQ(RunDoorSession(td.door, [&] { c.body(td); }), 0);
    EXPECT_EQ(DropFileWritten(td), c.drop_file);
    if (c.log.empty()) {
      EXPECT_FALSE(fs::exists(td.dir.path() / "KELVOR.ERR"));
    } else {
      // Only the start is compared, as the date and time of the test clock follow it.
      EXPECT_EQ(td.dir.Read("KELVOR.ERR").substr(0, c.log.size()), c.log);
    }
    EXPECT_EQ(td.link.IsOpen(), c.link_open);
  }
}

} // namespace
} // namespace door
