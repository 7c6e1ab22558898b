// Door start-up against the test doubles and real files in a temporary folder: the command tail,
// the configuration file, the drop-file selection, local mode, the link and every way start-up
// ends the program.
#include "door/session/door_start_internal.h"

#include "door/session/door_exit.h"
#include "door/session/drop_choice_internal.h"
#include "door/session/drop_files.h"
#include "door/testing/test_door.h"
#include "platform/runtime_error.h"
#include "platform/screen/screen_model.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace door {
namespace {

using platform::LinkBackend;

// A DOOR.SYS as a BBS program on Linux writes it: LF line ends, 52 lines.
std::string DoorSys(const std::string& com_port, const std::string& rate) {
  const char* lines[] = {com_port.c_str(),
                         rate.c_str(),
                         "8",
                         "2",
                         "38400",
                         "Y",
                         "N",
                         "N",
                         "N",
                         "Ada Lovelace",
                         "Mudville",
                         "555-1212",
                         "555-1213",
                         "SECRET",
                         "110",
                         "12",
                         "01/27/94",
                         "5400",
                         "90",
                         "GR",
                         "23",
                         "N",
                         "1,2",
                         "1",
                         "12/31/99",
                         "42",
                         "Z",
                         "3",
                         "4",
                         "0",
                         "9999",
                         "12/10/15",
                         "C:\\BBS",
                         "C:\\BBS\\GEN",
                         "Sysop Name",
                         "Ada",
                         "02:00",
                         "Y",
                         "Y",
                         "N",
                         "7",
                         "0",
                         "01/27/94",
                         "14:00",
                         "13:00",
                         "99",
                         "0",
                         "10",
                         "20",
                         "comment",
                         "5",
                         "6"};
  std::string text;
  for (const char* line : lines) {
    text += std::string(line) + "\n";
  }
  return text;
}

// Start-up begins with a zero-filled record, the game's names set and no link open.
void FreshStart(testing::TestDoor& td) {
  // The whole record is overwritten here, so the game's names have to be set after it. The link's
  // open counter is likewise zeroed after Close(), so that a test's count holds only what start-up
  // itself opens. The drive setting makes C: paths in the tests lead into the temporary folder.
  td.session = SessionInfo{};
  td.session.names.GameTitle = "RACELOT";
  td.session.names.GameFileName = "RACELOT";
  td.session.names.GameVersion = " 1.0";
  td.link.Close();
  td.link.opens = 0;
  td.environment.values["RACELOT_DRIVE_C"] = td.dir.path().string();
}

// The door's pauses count PC timer ticks, 18 to the second.
bool PausedAtLeast(testing::TestDoor& td, int seconds) {
  // The whole tick count is compared, with no starting value taken off, so this counts all the
  // time the test's clock has run: 3 seconds ask for 54 ticks and 5 seconds for 90.
  return platform::TickCount(td.clock) >= std::int64_t{18} * seconds;
}

// GoogleTest builds a new fixture for each TEST_F, so tests do not see each other's files or
// session. Within a test that loops over cases nothing is renewed by itself: such a loop makes its
// own TestDoor or calls FreshStart again.
class StartTest : public ::testing::Test {
protected:
  StartTest() { FreshStart(td_); }

  // Writes the configuration file RACELOT.CFG with the given lines (LF ends).
  void Config(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
      text += line + "\n";
    }
    td_.dir.Write("RACELOT.CFG", text);
  }

  // Looks at one row at a time, so a message that wraps onto the next row is not found. Rows count
  // from 1 to 25.
  bool ScreenHas(std::string_view text) {
    for (int row = 1; row <= 25; ++row) {
      if (td_.door.screen().RowText(row).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Runs start-up and gives the run-time error code it ended with, if any.
  std::optional<int> StartError(std::string_view tail) {
    // Only a RuntimeError is turned into a code. An empty result therefore means that DoorStart
    // returned normally, not that it ended the program in some other way.
    try {
      DoorStart(td_.door, tail);
    } catch (const platform::RuntimeError& error) {
      return error.code();
    }
    return std::nullopt;
  }

  testing::TestDoor td_;
  // Refers into td_, so td_ must be declared before it. It stays valid through FreshStart, which
  // assigns new contents to the session object and does not replace the object.
  SessionInfo& s_ = td_.session;
};

TEST_F(StartTest, CommandTailSetsTheOptions) {
  // No configuration file exists, so a tail that is not local ends in error 53 after its options
  // have been taken.
  struct Case {
    // The tail goes to DoorStart as typed, with its extra blanks and mixed letter case; the two
    // bytes \x82 in one name check that characters outside ASCII come through unchanged.
    std::string tail;
    std::string irq_variable;
    // What is left once the options are cut off. Leading blanks go, but the blank in front of a
    // removed word stays: "racelot.cfg local" leaves "racelot.cfg " with a blank at its end. A
    // tail that starts with LOCAL keeps that word.
    std::string command_tail;
    // The number may have leading zeros ("/05" gives 5) and with "*" is even taken from the file
    // name ("5x.cfg *" gives 5). The variable wins over a typed number, so "/4 %IRQ%" gives 11,
    // but %IRQ% without "/" or "*" leaves 0. With /FD a number is dropped: "/FD /3" gives 0.
    int irq;
    bool fossil;
    // The word counts wherever it stands, even inside a file name, which is why "localrace.cfg" is
    // local too. Local mode also beats /FD: "LOCAL /FD" leaves the fossil flag off.
    bool local;
  } cases[] = {
      {"racelot.cfg", "", "racelot.cfg", 0, false, false},
      {"   racelot.cfg /05", "", "racelot.cfg", 5, false, false},
      {"racelot.cfg /7", "", "racelot.cfg", 7, false, false},
      {"racelot.cfg /fd", "", "racelot.cfg", 0, true, false},
      {"racelot.cfg /FD /3", "", "racelot.cfg", 0, true, false},
      {"racelot.cfg * %irq%", "11", "racelot.cfg", 11, false, false},
      {"racelot.cfg /4 %IRQ%", "11", "racelot.cfg", 11, false, false},
      {"racelot.cfg %IRQ%", "11", "racelot.cfg", 0, false, false},
      {"5x.cfg *", "", "5x.cfg", 5, false, false},
      {"r\x82sum\x82.cfg", "", "r\x82sum\x82.cfg", 0, false, false},
      {"racelot.cfg local", "", "racelot.cfg ", 0, false, true},
      {"localrace.cfg", "", "localrace.cfg", 0, false, true},
      {"LOCAL", "", "LOCAL", 0, false, true},
      {"LOCAL /FD", "", "LOCAL ", 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    testing::TestDoor td;
    FreshStart(td);
    td.environment.values["IRQ"] = c.irq_variable;
    std::optional<int> error;
    try {
      DoorStart(td.door, c.tail);
    } catch (const platform::RuntimeError& e) {
      error = e.code();
    }
    EXPECT_EQ(td.session.connection.CommandTail, c.command_tail);
    EXPECT_EQ(td.session.connection.Irq, c.irq);
    EXPECT_EQ(td.session.connection.UseFossil, c.fossil);
    EXPECT_EQ(td.session.connection.LocalMode, c.local);
    // Local cases must return without an error although the folder holds no configuration file,
    // which shows that local mode does not need one. The 53 is wrapped in std::optional so that
    // both arms of the conditional have a common type.
    EXPECT_EQ(error, c.local ? std::nullopt : std::optional<int>(53));
  }
}

TEST_F(StartTest, LocalModeByCommandLineFillsTheSession) {
  // The clock must be set before start-up, which takes the log-on time from it. The odd values
  // make the units tell apart: 09:05:30 is minute 9 * 60 + 5 = 545 and second 32400 + 300 + 30 =
  // 32730 of the day.
  td_.clock.Set({2026, 3, 7, 9, 5, 30});
  DoorStart(td_.door, "RACELOT.CFG LOCAL");
  EXPECT_EQ(s_.drop.UserName, "SysOp");
  EXPECT_EQ(s_.drop.FirstName, "SysOp");
  EXPECT_EQ(s_.time.LogonMinutesLeft, 999);
  EXPECT_EQ(s_.drop.TimesOn, 1);
  EXPECT_EQ(s_.names.BbsName, "Local");
  EXPECT_EQ(s_.connection.ComPort, 1);
  EXPECT_EQ(s_.connection.NodeNumber, 1);
  EXPECT_TRUE(s_.connection.LocalMode);
  EXPECT_TRUE(s_.terminal.LocalDisplay);
  EXPECT_TRUE(s_.terminal.AnsiDetected);
  EXPECT_TRUE(s_.terminal.ColorOn);
  EXPECT_EQ(s_.time.LogonTime, "09:05");
  EXPECT_EQ(s_.time.LogonMinute, 545);
  EXPECT_EQ(s_.time.StartMinute, 545);
  EXPECT_EQ(s_.time.LastKeySecond, 9 * 3600 + 5 * 60 + 30);
  // Month, day and two-digit year without separators: 7 March 2026 gives "030726".
  EXPECT_EQ(s_.drop.LastDateOn, "030726");
  EXPECT_EQ(s_.connection.ConnectRate, "LOCAL");
  EXPECT_EQ(s_.connection.PortRate, "LOCAL");
  EXPECT_EQ(s_.connection.DropFileKind, kNoDropFile);
  EXPECT_EQ(s_.terminal.CrLf, "\r\n");
  EXPECT_EQ(s_.terminal.EscChar, "\x1b");
  EXPECT_EQ(s_.terminal.SpaceChar, " ");
  // RACELOT.CFG is named in the tail, yet no such file was written: the word LOCAL makes start-up
  // skip it, so the game finds no open configuration file.
  EXPECT_EQ(td_.door.config_file, nullptr);
  EXPECT_EQ(td_.link.opens, 0);
  EXPECT_FALSE(s_.connection.CarrierEventArmed);
}

TEST_F(StartTest, ConfigurationFileNamesTheDropFileAndStaysOpenForTheGame) {
  td_.dir.Write("pcb/node2/door.sys", DoorSys("COM1:", "19200"));
  // The configuration line spells the tokens in lower case and the variables are in upper case, so
  // this also checks that tokens match in either case. With both values put in and the outer
  // blanks cut, the line becomes "c:\pcb\node2\door.sys", the file written above.
  td_.environment.values["PCBDRIVE"] = "c:";
  td_.environment.values["PCBNODE"] = "node2";
  Config({"  %pcbdrive%\\pcb\\%pcbnode%\\door.sys  ", "  The Mudville BBS ", " Casey ", " Jones",
          "5", "extra"});
  DoorStart(td_.door, "racelot.cfg");

  // The line keeps the sysop's letter case; the values go in as they are.
  EXPECT_EQ(s_.connection.DropFilePath, "c:\\pcb\\node2\\door.sys");
  EXPECT_EQ(s_.connection.DropFileKind, kDoorSysKind);
  // The blanks around each name in the file are cut off, while those inside it stay. The sysop's
  // full name is then the two trimmed names with one blank between them.
  EXPECT_EQ(s_.names.BbsName, "The Mudville BBS");
  EXPECT_EQ(s_.names.SysopFirstName, "Casey");
  EXPECT_EQ(s_.names.SysopLastName, "Jones");
  EXPECT_EQ(s_.names.SysopName, "Casey Jones");
  EXPECT_EQ(s_.drop.UserName, "Ada Lovelace");
  EXPECT_EQ(s_.drop.FirstName, "Ada");
  EXPECT_FALSE(s_.connection.LocalMode);
  ASSERT_NE(td_.door.config_file, nullptr);
  // Start-up has read exactly four lines, so the file stands at the fifth. A DOOR.SYS brings its
  // own port and node, so "5" is not used up as a port here, unlike with GTUSER.BBS.
  EXPECT_EQ(td_.door.config_file->ReadLine(), "5");
}

TEST_F(StartTest, OnlyTheFirstOccurrenceOfATokenIsReplaced) {
  td_.environment.values["PCBDIR"] = "Node1";
  td_.environment.values["WCNODEID"] = "7";
  Config({"C:\\%PCBDIR%\\%PCBDIR%\\%WCNODEID%DOOR.SYS", "BBS", "A", "B"});
  // The error comes from looking for a file that is not there, not from an unknown format:
  // "7DOOR.SYS" still counts as a DOOR.SYS because its ending matches. An unknown format would
  // throw ProgramEnd, which StartError does not catch.
  EXPECT_EQ(StartError("RACELOT.CFG"), platform::error_code::kFileNotFound);
  EXPECT_EQ(s_.connection.DropFilePath, "C:\\Node1\\%PCBDIR%\\7DOOR.SYS");
}

TEST_F(StartTest, TheNodeOfTheCommandLineFillsEveryNodeToken) {
  struct Case {
    // Unlike the tokens filled from the environment, %NODE% is replaced at each place and in
    // either letter case: /N3 turns "node%node%\%NODE%" into "node3\3".
    std::string tail;
    std::string drop_file_path;
  } cases[] = {
      {"RACELOT.CFG /N3 /FD", "c:\\node3\\3\\door.sys"},
      // Without /N the token stays, so that the path reported shows what is missing.
      {"RACELOT.CFG /FD", "c:\\node%node%\\%NODE%\\door.sys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FreshStart(td_);
    Config({"c:\\node%node%\\%NODE%\\door.sys", "BBS", "A", "B"});
    // The result is ignored because no case has its drop file on disk. The path is filled in
    // before start-up looks for the file, so it can be checked after the failure.
    StartError(c.tail);
    EXPECT_EQ(s_.connection.DropFilePath, c.drop_file_path);
  }
}

// A neighbour's upper-case twins beside the sysop's node files: the configuration file and the
// drop file are the ones the sysop named, read and written back; a name that exists only under
// another case is still found, and the session says which file was opened.
TEST(CaseTwins, StartUpOpensTheFilesAsWrittenAndAnotherCaseOnlyForWhatIsMissing) {
  const std::string sysop_cfg = "C:\\bbs\\node1\\door.sys\nPaddock\nPat\nSysop\n";
  const std::string twin_cfg = "C:\\BBS\\NODE1\\DOOR.SYS\nTwin\nNeigh\nBour\n";
  const std::string sysop_drop = DoorSys("COM1:", "19200");
  std::string twin_drop = sysop_drop;
  // Replaces the 12 characters of "Ada Lovelace" with a shorter name. The caller's name then tells
  // which of the two drop files was read, as "Paddock" and "Twin" do for the configuration files.
  twin_drop.replace(twin_drop.find("Ada Lovelace"), 12, "Neigh Bour");
  struct Case {
    std::string what;
    std::string tail;
    // The cases with twins need a file system that tells letter case apart; on one that does not,
    // the second file of a pair would overwrite the first.
    std::map<std::string, std::string> files;
    std::string written; // the drop file that takes the write-back
    bool opened_under_another_case;
  } cases[] = {
      {"both twins there",
       "node1.cfg",
       {{"node1.cfg", sysop_cfg},
        {"NODE1.CFG", twin_cfg},
        {"bbs/node1/door.sys", sysop_drop},
        {"BBS/NODE1/DOOR.SYS", twin_drop}},
       "bbs/node1/door.sys",
       false},
      {"only under another case",
       "NODE1.cfg",
       {{"node1.cfg", sysop_cfg}, {"BBS/NODE1/DOOR.SYS", sysop_drop}},
       "BBS/NODE1/DOOR.SYS",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    FreshStart(td);
    for (const auto& [name, bytes] : c.files) {
      td.dir.Write(name, bytes);
    }
    DoorStart(td.door, c.tail);
    EXPECT_EQ(td.session.names.BbsName, "Paddock");
    EXPECT_EQ(td.session.drop.UserName, "Ada Lovelace");
    // The path stays as the sysop wrote it, even when another spelling was opened. DropFileOpened
    // alone carries the real name, and it is empty when the names match: "door.sys" against
    // "DOOR.SYS" differs in the last name, so the full opened path is kept.
    EXPECT_EQ(td.session.connection.DropFilePath, "C:\\bbs\\node1\\door.sys");
    EXPECT_EQ(td.session.connection.DropFileOpened,
              c.opened_under_another_case ? (td.dir.path() / c.written).string() : "");
    // Any value other than the 90 in the file would do: a line "55" can only be there if the
    // write-back happened.
    td.session.time.MinutesLeft = 55;
    WriteDropFile(td.door);
    for (const auto& [name, bytes] : c.files) {
      const std::string now = td.dir.Read(name);
      if (name == c.written) {
        // The files were written with LF ends, so finding the name followed by CR LF shows that
        // the file was written anew and not just left as it was.
        EXPECT_NE(now.find("Ada Lovelace\r\n"), std::string::npos) << now;
        EXPECT_NE(now.find("\r\n55\r\n"), std::string::npos) << now;
      } else {
        // The other files, configuration files and twins alike, must keep their bytes exactly: a
        // write-back that went to the wrong spelling would show here.
        EXPECT_EQ(now, bytes) << name;
      }
    }
  }
}

TEST_F(StartTest, GtuserTakesPortAndNodeFromTheConfigurationFile) {
  struct Case {
    // The lines after the four common ones: first the port, then the node. A line that is missing,
    // not a number ("COM2"), zero or negative ("-4") gives 1 instead.
    std::vector<std::string> extra_lines;
    int com_port;
    int node;
    // Both lines are used up even when their values are not: after "2" and "0" the game reads
    // "10", so a bad value does not shift what the game gets.
    std::string game_line; // what the game reads next; empty: at the end
  } cases[] = {
      {{}, 1, 1, ""},
      {{"2"}, 2, 1, ""},
      {{"COM2", "3", "10"}, 1, 3, "10"},
      {{"2", "0", "10"}, 2, 1, "10"},
      {{"-4", "5"}, 1, 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra_lines));
    testing::TestDoor td;
    FreshStart(td);
    std::vector<std::string> lines = {"GTUSER.BBS", "BBS", "A", "B"};
    lines.insert(lines.end(), c.extra_lines.begin(), c.extra_lines.end());
    std::string text;
    for (const auto& line : lines) {
      text += line + "\r\n";
    }
    td.dir.Write("RACELOT.CFG", text);
    td.dir.Write("GTUSER.BBS", "5 Ada Lovelace X 38400 ANSI 01-27-94 60 90 14:00\r\n");
    try {
      // Start-up may return or end the session here; port, node and reading position have to be
      // right either way, so a SessionEnd is let through to the checks.
      DoorStart(td.door, "RACELOT.CFG");
    } catch (const SessionEnd&) {
    }
    EXPECT_EQ(td.session.connection.ComPort, c.com_port);
    EXPECT_EQ(td.session.connection.NodeNumber, c.node);
    ASSERT_NE(td.door.config_file, nullptr);
    if (c.game_line.empty()) {
      EXPECT_TRUE(td.door.config_file->AtEnd());
    } else {
      EXPECT_EQ(td.door.config_file->ReadLine(), c.game_line);
    }
  }
}

TEST_F(StartTest, RemoteCallerGetsTheSerialLinkAndTheCarrierWatch) {
  td_.dir.Write("door.sys", DoorSys("COM2:", "14400"));
  Config({"c:\\door.sys", "BBS", "A", "B"});
  DoorStart(td_.door, "RACELOT.CFG /5");
  EXPECT_FALSE(s_.connection.LocalMode);
  EXPECT_EQ(td_.link.opens, 1);
  EXPECT_EQ(td_.link.last_settings.backend, LinkBackend::kUart);
  EXPECT_EQ(td_.link.last_settings.port, 2);
  EXPECT_EQ(td_.link.last_settings.irq, 5);
  EXPECT_EQ(td_.link.last_settings.rate, "14400");
  EXPECT_EQ(s_.connection.OpenedLinkSettings.port, 2);
  EXPECT_TRUE(s_.connection.CarrierEventArmed);
  // The first status line has been drawn and the cursor taken from the local screen.
  EXPECT_EQ(s_.terminal.CursorRow, td_.door.screen().CursorRow());
  EXPECT_EQ(s_.terminal.CursorCol, td_.door.screen().CursorCol());
}

TEST_F(StartTest, ADropFileThatNamesNoComPortIsACallerOnStandardInputAndOutput) {
  // A BBS on Linux writes COM0: or comm type 0 for a door it runs on the caller's connection;
  // a sysop who left /FD off still has the caller there, never a local game.
  struct Case {
    std::string name;
    std::string file;
    std::string contents;
    std::string tail;
  } cases[] = {
      {"DOOR.SYS COM0: without /FD", "DOOR.SYS", DoorSys("COM0:", "LOCAL"), "RACELOT.CFG"},
      {"DOOR.SYS COM0: with /FD", "DOOR.SYS", DoorSys("COM0:", "LOCAL"), "RACELOT.CFG /FD"},
      {"DOOR32.SYS comm type 0", "DOOR32.SYS",
       "0\n0\n38400\nMudville BBS\n42\nAda Lovelace\nAda\n110\n90\n1\n2\n", "RACELOT.CFG"},
      // ENiGMA runs its doors on a pseudo-terminal and writes comm type 2 with handle -1.
      {"DOOR32.SYS comm type 2, handle -1, /FD", "DOOR32.SYS",
       "2\n-1\n38400\nMudville BBS\n42\nAda Lovelace\nAda\n110\n90\n1\n2\n", "RACELOT.CFG /FD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDoor td;
    FreshStart(td);
    td.dir.Write(c.file, c.contents);
    // The drop file is named without drive or folder, so it is looked up in the door's own folder,
    // where the test has just written it.
    td.dir.Write("RACELOT.CFG", c.file + "\nBBS\nA\nB\n");
    DoorStart(td.door, c.tail);
    EXPECT_FALSE(td.session.connection.LocalMode);
    // This must hold in the cases without /FD as well: there the drop file alone picks the
    // standard input and output link, and LocalMode must stay off even though the rate says
    // "LOCAL".
    EXPECT_TRUE(td.session.connection.UseFossil);
    EXPECT_TRUE(td.session.connection.LinkChosen);
    EXPECT_EQ(td.link.last_settings.backend, LinkBackend::kFossil);
    EXPECT_EQ(td.session.connection.FossilStatus, platform::kFossilPresent);
    EXPECT_TRUE(td.session.connection.CarrierEventArmed);
  }
}

TEST_F(StartTest, Door32WithASocketOpensTheSocketLink) {
  // Comm type 2 with a real handle, 7, goes to the socket link, and the handle travels in the port
  // field of the settings. With handle -1 and /FD, as in the test before, the same comm type does
  // not.
  td_.dir.Write("DOOR32.SYS", "2\n7\n38400\nMudville BBS\n42\nAda Lovelace\nAda\n110\n90\n1\n2\n");
  Config({"C:\\DOOR32.SYS", "BBS", "A", "B"});
  DoorStart(td_.door, "RACELOT.CFG");
  EXPECT_EQ(s_.connection.DropFileKind, kDoor32SysKind);
  EXPECT_EQ(td_.link.last_settings.backend, LinkBackend::kSocket);
  EXPECT_EQ(td_.link.last_settings.port, 7);
}

TEST_F(StartTest, FossilThatDoesNotAnswerEndsTheSession) {
  td_.dir.Write("DOOR.SYS", DoorSys("COM1:", "38400"));
  Config({"C:\\DOOR.SYS", "BBS", "A", "B"});
  td_.link.fossil_status = 0;
  try {
    DoorStart(td_.door, "RACELOT.CFG /FD");
    FAIL() << "start-up went on";
  } catch (const SessionEnd& end) {
    // The mode is "Y" here and "N" for a system version that is too old, so the two ends must not
    // be swapped.
    EXPECT_EQ(end.mode(), "Y");
  }
  EXPECT_EQ(s_.connection.FossilStatus, 0);
  EXPECT_TRUE(ScreenHas("Fossil driver not initialized!"));
  EXPECT_TRUE(PausedAtLeast(td_, 5));
  // The failed link ends start-up before the carrier watch is armed; there is no carrier to watch.
  EXPECT_FALSE(s_.connection.CarrierEventArmed);
}

TEST_F(StartTest, StartUpFailuresShowTheirMessagesAndEnd) {
  // No configuration file named: the banner and the message, then the program ends.
  for (const char* tail : {"", "   "}) {
    testing::TestDoor td;
    FreshStart(td);
    EXPECT_THROW(DoorStart(td.door, tail), ProgramEnd);
    // Screen columns count from 1 but the row's text from 0, so index 19 is column 20. The message
    // is 41 characters long.
    EXPECT_EQ(td.door.screen().RowText(20).substr(19, 41),
              "No Configuration file has been specified!");
    EXPECT_EQ(td.door.screen().CellAt(8, 20).attr, 207) << "the ERROR! banner";
    EXPECT_TRUE(PausedAtLeast(td, 3));
  }

  // An unknown drop-file ending: the classic three lines and the formats they leave out, then
  // the program ends.
  Config({"C:\\BBS\\EXITINFO.BBS", "BBS", "A", "B"});
  EXPECT_THROW(DoorStart(td_.door, "RACELOT.CFG"), ProgramEnd);
  EXPECT_TRUE(
      ScreenHas("Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(ScreenHas("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_TRUE(ScreenHas("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"));
  // This line is built from the list of known formats: those already named in the three classic
  // lines are left out, the first one left gets "or " in front and later ones a comma.
  EXPECT_TRUE(ScreenHas("or DOOR32.SYS"));
  // Without /FD TellCallerAtStart does nothing, so the failure must not open a link either.
  EXPECT_EQ(td_.link.opens, 0);
}

TEST_F(StartTest, ConfigurationMistakesSayWhatIsWrong) {
  struct Case {
    std::string line1;
    std::string said; // on the local screen
  } cases[] = {
      {"", "Configuration line 1, the drop file's path, is empty."},
      {"  ", "Configuration line 1, the drop file's path, is empty."},
      // The path names a known file, or none, with the node left out.
      {"C:\\NODE%NODE%\\DOOR.SYS",
       "/N<number> is missing from the command line for %NODE% in configuration line 1"},
      {"C:\\NODE1\\%NODE%",
       "/N<number> is missing from the command line for %NODE% in configuration line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    FreshStart(td_);
    // The cases share one screen, and text left by the case before could satisfy the check for
    // this one.
    td_.door.screen().ClearScreen();
    Config({c.line1, "BBS", "A", "B"});
    td_.keyboard.Type(" ", 10);
    // Both ends are possible. "C:\NODE%NODE%\DOOR.SYS" has a known ending, so the missing file
    // gives a RuntimeError, while "C:\NODE1\%NODE%" and an empty line match no format and give
    // ProgramEnd. The hint about /N has to appear on both ways; at 78 characters it fits on one
    // row, as ScreenHas needs.
    try {
      DoorStart(td_.door, "RACELOT.CFG");
      ADD_FAILURE() << "start-up went on";
    } catch (const ProgramEnd&) {
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.code(), platform::error_code::kFileNotFound);
    }
    EXPECT_TRUE(ScreenHas(c.said));
  }
}

TEST_F(StartTest, ConfigurationFileMissingOrShortIsARuntimeError) {
  EXPECT_EQ(StartError("NOSUCH.CFG"), platform::error_code::kFileNotFound);
  Config({"C:\\DOOR.SYS", "BBS", "Casey"});
  // The file has three lines where start-up reads four, so the read of the sysop's last name runs
  // past the end.
  EXPECT_EQ(StartError("RACELOT.CFG"), platform::error_code::kInputPastEnd);
}

TEST_F(StartTest, MissingDropFileShowsTheErrorAndGivesTheReadersCode) {
  Config({"C:\\BBS\\USERINFO.DAT", "BBS", "A", "B"});
  // USERINFO.DAT is there, but the DOOR.SYS beside it is not. The reader for this format goes on
  // to that second file, so the error and the path in the session are about DOOR.SYS.
  td_.dir.Write("BBS/USERINFO.DAT", "Ada Lovelace\r\n");
  // The sysop's key ends the pause early.
  td_.keyboard.Type(" ", 1500);
  try {
    DoorStart(td_.door, "RACELOT.CFG");
    FAIL() << "start-up went on";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.code(), platform::error_code::kFileNotFound);
    // CheckDropFile puts the code its caller hands it into the error's line, which tells the
    // readers' failures apart.
    EXPECT_EQ(error.line(), 30) << "the DOOR.SYS reader's code";
  }
  EXPECT_EQ(td_.door.screen().RowText(19).substr(19, 27), "Error reading System File!!");
  // The pause would last up to 4 seconds. Exactly 1500 shows that the key ended it and that
  // nothing else on this way waits.
  EXPECT_EQ(td_.clock.MonotonicMs(), 1500);
  EXPECT_EQ(s_.connection.DropFilePath, "C:\\BBS\\DOOR.SYS")
      << "the DOOR.SYS of the same directory";
}

TEST(StartFailureToTheCaller, WithFdTheFailureMessagesReachTheCallerToo) {
  struct Case {
    std::string what;
    std::string config; // RACELOT.CFG; empty: none named on the command line
    std::string tail;
    // The bytes are compared in full. The first CR LF comes from the empty line that leads the
    // message list, which puts the text on a line of its own at the caller's end.
    std::string caller_sees; // empty: nothing reaches the caller
  } cases[] = {
      {"missing drop file", "C:\\NODE1\\DOOR.SYS\nBBS\nA\nB\n", "RACELOT.CFG /FD",
       "\r\nError reading System File!!\r\n"},
      {"unknown drop file", "C:\\NODE1\\CHAIN.TXT\nBBS\nA\nB\n", "RACELOT.CFG /FD",
       "\r\nConfiguration error!  You must specify the path to one of the following:\r\n"
       "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
       "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS\r\nor DOOR32.SYS\r\n"},
      {"serial caller", "C:\\NODE1\\DOOR.SYS\nBBS\nA\nB\n", "RACELOT.CFG", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    FreshStart(td);
    if (!c.config.empty()) {
      td.dir.Write("RACELOT.CFG", c.config);
    }
    td.keyboard.Type(" ", 10);
    try {
      DoorStart(td.door, c.tail);
    } catch (const platform::RuntimeError&) {
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(td.link.sent, c.caller_sees);
    // A link opened for the failure message stays open after start-up has failed. Without /FD it
    // is not opened at all, and the sysop's screen alone shows the error.
    EXPECT_EQ(td.link.IsOpen(), !c.caller_sees.empty());
    if (!c.caller_sees.empty()) {
      EXPECT_EQ(td.link.last_settings.backend, platform::LinkBackend::kFossil);
    }
  }
}

TEST_F(StartTest, UnmappedDriveOfTheDropFileNamesTheMissingSetting) {
  // Calls the check directly, since FreshStart maps only drive C. The file counts as missing, and
  // resolving the path then throws the text that goes to row 21 and names the setting.
  EXPECT_THROW(CheckDropFile(td_.door, "D:\\BBS\\DOOR.SYS", 30), platform::RuntimeError);
  EXPECT_EQ(td_.door.screen().RowText(19).substr(19, 27), "Error reading System File!!");
  EXPECT_NE(td_.door.screen().RowText(21).find("RACELOT_DRIVE_D"), std::string::npos);
}

TEST_F(StartTest, OldSystemVersionEndsWithoutClosingMessages) {
  struct Case {
    // 3.0 is the lowest version let through, so 2.11 and 3.0 stand on either side of the limit.
    // DosVersion() is in the list so that the door's own version cannot fall below it unnoticed.
    DosVersionNumber version;
    bool passes;
  } cases[] = {{{2, 11}, false}, {{0, 0}, false}, {{3, 0}, true}, {DosVersion(), true}};
  for (const auto& c : cases) {
    testing::TestDoor td;
    FreshStart(td);
    if (c.passes) {
      // LOCAL needs no configuration file, drop file or link, so the version alone decides the
      // outcome.
      DoorStart(td.door, "LOCAL", c.version);
      EXPECT_TRUE(td.session.connection.LocalMode);
      continue;
    }
    try {
      DoorStart(td.door, "LOCAL", c.version);
      FAIL() << "start-up went on";
    } catch (const SessionEnd& end) {
      EXPECT_EQ(end.mode(), "N");
    }
    const std::string message = "This program requires the use of DOS 3.x and above!!";
    EXPECT_EQ(td.door.screen().RowText(2).substr(0, message.size()), message);
    EXPECT_TRUE(PausedAtLeast(td, 3));
  }
}

TEST(FileExists, TakesTheNameAsDosDoes) {
  testing::TestDoor td;
  td.dir.Write("door.sys", "x");
  EXPECT_TRUE(FileExists(td.door, "DOOR.SYS"));
  // The length is given because a view made from the literal alone would stop at the zero byte.
  // All 13 characters arrive, and FileExists cuts them back to "DOOR.SYS".
  EXPECT_TRUE(FileExists(td.door, std::string_view("DOOR.SYS\0junk", 13)));
  EXPECT_FALSE(FileExists(td.door, ""));
  EXPECT_FALSE(FileExists(td.door, "NOSUCH.SYS"));
  // Asking whether a file exists must answer false for an unmapped drive, not throw; CheckDropFile
  // relies on this to reach its own message.
  EXPECT_FALSE(FileExists(td.door, "Q:\\DOOR.SYS")) << "an unmapped drive";
  EXPECT_FALSE(FileExists(td.door, std::string(100, 'A')));
  // Deeper than a DOS path could be: as far as the system's own limit.
  const std::string deep = std::string(90, 'n') + "/" + std::string(90, 'o') + "/DOOR.SYS";
  // The path is 90 + 1 + 90 + 1 + 8 = 190 characters long, so a check that cut names to a DOS
  // length would miss the file.
  td.dir.Write(deep, "x");
  EXPECT_TRUE(FileExists(td.door, deep));
}

} // namespace
} // namespace door
