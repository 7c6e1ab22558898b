// The session log: the visit's line for every way a session ends, start-up failures as far as
// start-up got, the quoting of logfmt values, the move to RACELOT.LOG.1 at 1 MiB, and a log that
// cannot be written.
#include "door/session/session_log_internal.h"

#include "door/session/door_exit.h"
#include "door/session/door_start.h"
#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace door {
namespace {

namespace fs = std::filesystem;

// A DOOR.SYS caller on node 4 whose visit has been under way; the game has run two races.
void Visit(testing::TestDoor& td) {
  // The cases below expect these values back: ComPort 1 with the carrier event armed shows as
  // link=serial, DropFileKind and DropFilePath together make up drop, and the two cash fields give
  // cash=1000->1250.
  SessionInfo& s = td.session;
  s.names.GameTitle = "RACELOT";
  s.names.BbsName = "Mudville";
  s.connection.NodeNumber = 4;
  s.drop.UserName = "JOHN SMITH";
  s.connection.DropFileKind = kDoorSysKind;
  s.connection.DropFilePath = "DOOR.SYS";
  s.connection.ComPort = 1;
  s.connection.CarrierEventArmed = true;
  s.visit.RacesRun = 2;
  s.visit.CashBefore = 1000;
  s.visit.CashAfter = 1250;
}

// The log's single line (its line end checked and taken off).
std::string OnlyLine(const testing::TestDoor& td) {
  const std::string log = td.dir.Read("RACELOT.LOG");
  // The empty check has to stand on its own: for an empty log both find and size() - 1 give npos,
  // so the comparison after it would pass.
  EXPECT_FALSE(log.empty());
  // The first line end must also be the last character, which rules out both a second line and a
  // line without its end.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  return log.substr(0, log.size() - 1);
}

TEST(SessionLog, EveryEndOfAVisitLeavesItsLine) {
  struct Case {
    std::string what;
    std::function<void(testing::TestDoor&)> body;
    // Looked up with find, so a tail may start and stop anywhere in the line. Where it ends in a
    // blank, as in "end=time " or "cause=at ", the value must end there too.
    std::string tail; // the line after its date and time
  } cases[] = {
      {"quit", [](testing::TestDoor&) { throw SessionEnd{EndReason::kQuit}; },
       "node=4 caller=\"JOHN SMITH\" drop=\"DOOR.SYS DOOR.SYS\" link=serial end=quit minutes=12 "
       "races=2 cash=1000->1250"},
      {"hang-up", [](testing::TestDoor&) { throw SessionEnd{EndReason::kCarrier}; },
       "end=carrier minutes=12"},
      {"time", [](testing::TestDoor&) { throw SessionEnd{EndReason::kTime}; }, "end=time "},
      {"idle", [](testing::TestDoor&) { throw SessionEnd{EndReason::kIdle}; }, "end=idle "},
      {"sysop", [](testing::TestDoor&) { throw SessionEnd{EndReason::kSysop}; }, "end=sysop "},
      {"no ANSI", [](testing::TestDoor&) { throw SessionEnd{EndReason::kNoAnsi}; },
       "end=error cause=\"the caller's terminal did not answer the ANSI check\" minutes=12"},
      {"link did not open", [](testing::TestDoor&) { throw SessionEnd{EndReason::kNoFossil}; },
       "end=error cause=\"the caller's connection on standard input and output (/FD) did not "
       "open\""},
      {"run-time error",
       [](testing::TestDoor&) {
         // The text starts with the failed call's name, so the cause reads "cannot write ...",
         // while 61 and 7 go into code and line unchanged.
         throw platform::RuntimeError(61, 7, "write /bbs/RACELOT.USR: No space left on device");
       },
       "end=error code=61 line=7 cause=\"cannot write /bbs/RACELOT.USR: No space left on "
       "device\" minutes=12"},
      {"error while ending",
       [](testing::TestDoor& td) {
         // The body asks for a plain quit, yet the line must report error 76: a failure met while
         // the session is being ended replaces the reason it was ending for.
         td.session.connection.DropFilePath = "Q:\\DOOR.SYS";
         throw SessionEnd{EndReason::kQuit};
       },
       "end=error code=76 line=0 cause=\"drive Q: is not mapped"},
      {"fault of the program", [](testing::TestDoor&) { throw std::out_of_range("at"); },
       "end=error code=5 line=0 cause=at "},
      {"cash never saved",
       [](testing::TestDoor& td) {
         // With -1 as the cash after the visit, the line repeats the cash before it: 1000 stands
         // on both sides of the arrow and no -1 reaches the log.
         td.session.visit.CashAfter = -1;
         throw SessionEnd{EndReason::kCarrier};
       },
       "races=2 cash=1000->1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    Visit(td);
    RunDoorSession(td.door, [&] {
      // The clock moves 12 x 60 x 1000 = 720000 ms inside the session. The body hands over no
      // minutes, so RunDoorSession has to arrive at minutes=12 from the clock.
      td.clock.Advance(std::int64_t{12} * 60 * 1000);
      c.body(td);
    });
    const std::string line = OnlyLine(td);
    // The size test comes first so that the indexes stay inside the line. In "1994-01-28T14:05:00
    // " index 4 is the first dash, 10 the T and 19 the blank before the first key.
    EXPECT_TRUE(line.size() > 20 && line[4] == '-' && line[10] == 'T' && line[19] == ' ') << line;
    EXPECT_NE(line.find(c.tail), std::string::npos) << line;
  }
}

TEST(SessionLog, StartUpFailuresAreLoggedAsFarAsStartUpGot) {
  const std::string formats = "PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, "
                              "SFDOORS.DAT, USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS";
  struct Case {
    std::string what;
    std::string config;       // RACELOT.CFG; empty: none given on the command line
    // Brings its own leading blank: " /N4" makes the command line "RACELOT.CFG /N4". When config
    // is empty the command line is empty too and this field is not used.
    std::string command_tail; // after RACELOT.CFG
    std::string tail;         // the line after its date and time
  } cases[] = {
      {"no configuration file", "", "",
       "end=error cause=\"no configuration file on the command line\""},
      {"unknown drop-file name", "C:\\BBS\\Chain.txt\r\nBBS\r\nSam\r\nSysop\r\n", "",
       "drop=\"unknown C:\\\\BBS\\\\Chain.txt\" end=error cause=\"configuration line 1 names no "
       "drop file the door knows (" +
           formats + "): C:\\\\BBS\\\\Chain.txt\" minutes=0"},
      {"empty line 1", "\r\nBBS\r\nSam\r\nSysop\r\n", "",
       "end=error cause=\"configuration line 1 is empty: it must name the drop file (" + formats +
           ")\" minutes=0"},
      {"missing drop file", "NODE1/DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n", "",
       "drop=\"DOOR.SYS NODE1/DOOR.SYS\" end=error code=53 line=30 cause=\"cannot open "},
      {"the node of /N before the drop file gives one", "node%node%/door.sys\r\nBBS\r\nA\r\nB\r\n",
       " /N4", "node=4 drop=\"DOOR.SYS node4/door.sys\" end=error code=53"},
      {"%NODE% without /N", "node%node%/door.sys\r\nBBS\r\nA\r\nB\r\n", "",
       "node%node%/door.sys: No such file or directory; /N<number> is missing from the command "
       "line for %NODE% in configuration line 1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    // Cleared so that whatever the line shows was learnt by DoorStart in this run and was not
    // preset by TestDoor.
    td.session = SessionInfo{};
    // Drive C: is mapped because the Chain.txt case names a path on it; the cause there must be
    // the unknown file name, not an unmapped drive.
    td.environment.values["RACELOT_DRIVE_C"] = td.dir.path().string();
    if (!c.config.empty()) {
      td.dir.Write("RACELOT.CFG", c.config);
    }
    td.keyboard.Type(" ", 10); // the sysop's key ends the pauses early
    RunDoorSession(td.door, [&] {
      DoorStart(td.door, c.config.empty() ? "" : "RACELOT.CFG" + c.command_tail);
    });
    const std::string line = OnlyLine(td);
    EXPECT_NE(line.find(c.tail), std::string::npos) << line;
    // These starts fail before there is a caller or a race to report. Such a key must be absent
    // altogether, not written with an empty value or a zero.
    EXPECT_EQ(line.find("caller="), std::string::npos) << line;
    EXPECT_EQ(line.find("races="), std::string::npos) << line;
  }
  // The missing file's own path and the system's reason.
  testing::TestDoor td;
  td.session = SessionInfo{};
  // An absolute path this time, so that the path in the cause is known and can be compared whole;
  // the table checks just the beginning of this cause.
  td.dir.Write("RACELOT.CFG",
               (td.dir.path() / "NODE1/DOOR.SYS").string() + "\r\nBBS\r\nSam\r\nSysop\r\n");
  td.keyboard.Type(" ", 10);
  RunDoorSession(td.door, [&] { DoorStart(td.door, "RACELOT.CFG"); });
  EXPECT_NE(OnlyLine(td).find("cannot open " + (td.dir.path() / "NODE1/DOOR.SYS").string() +
                              ": No such file or directory\""),
            std::string::npos)
      << OnlyLine(td);
  // KELVOR.ERR keeps its own line.
  EXPECT_EQ(td.dir.Read("KELVOR.ERR").substr(0, 36), "Kelvor: ERROR #  53  in Line 30  ON ");
}

TEST(SessionLog, TheDropFileIsLoggedAsWrittenAndWhereItWasFoundUnderAnotherCase) {
  struct Case {
    std::string what;
    std::string on_disk;
    std::string line1;
    std::string drop;   // the drop field's value
    std::string opened; // the opened field's value under the door folder; empty: no field
  } cases[] = {
      {"found as written", "Node1/door.sys", "Node1/door.sys", "DOOR.SYS Node1/door.sys", ""},
      {"found under another case", "NODE1/DOOR.SYS", "node1/Door.Sys", "DOOR.SYS node1/Door.Sys",
       "NODE1/DOOR.SYS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor td;
    td.session = SessionInfo{};
    // Two lines of drop file are enough: the test looks at the drop and opened fields and not at
    // how the session ends.
    td.dir.Write(c.on_disk, "COM0:\r\n0\r\n");
    td.dir.Write("RACELOT.CFG", c.line1 + "\r\nBBS\r\nSam\r\nSysop\r\n");
    RunDoorSession(td.door, [&] { DoorStart(td.door, "RACELOT.CFG"); });
    const std::string line = OnlyLine(td);
    EXPECT_NE(line.find("drop=\"" + c.drop + "\""), std::string::npos) << line;
    if (c.opened.empty()) {
      EXPECT_EQ(line.find("opened="), std::string::npos) << line;
    } else {
      // Matched without quotes, which relies on a temporary folder whose path has no blanks or
      // quotes. The blank at the end keeps a longer path from passing.
      EXPECT_NE(line.find("opened=" + (td.dir.path() / c.opened).string() + " "), std::string::npos)
          << line;
    }
  }
}

TEST(SessionLog, ValuesAreQuotedAndEscapedAndALineStaysOneLine) {
  SessionInfo s;
  // Byte 0x91 must come out as the UTF-8 pair C3 A6, and each quote and backslash of the name
  // gains a backslash inside the quoted value.
  s.drop.UserName = "ZO\x91 \"Z\" \\ X"; // CP437 ae
  // Each note becomes a note key of its own after minutes, in this order; the first has blanks and
  // is quoted, the second is not.
  s.visit.LogNotes = {"no sysop console: /run/racelot is not a folder", "plain"};
  // CR and LF each turn into a blank, hence the two blanks before "record" in the expected cause.
  // The text names no failed call, so no "cannot" is put before it.
  const std::string line = SessionLogLine(s, VisitEndForError(62, 3, "RACELOT.DAT\r\nrecord 4"),
                                          {2026, 3, 9, 7, 5, 1}, 3);
  EXPECT_EQ(line, "2026-03-09T07:05:01 caller=\"ZO\xc3\xa6 \\\"Z\\\" \\\\ X\" end=error code=62 "
                  "line=3 cause=\"RACELOT.DAT  record 4\" minutes=3 note=\"no sysop console: "
                  "/run/racelot is not a folder\" note=plain");
}

TEST(SessionLog, AFullLogMovesToTheOldLogAndTheNewOneStartsWithTheVisit) {
  testing::TestDoor td;
  Visit(td);
  // 1048576 - 40 = 1048536 bytes: still below the limit, but the visit's line is longer than 40
  // bytes, so it is the line to come that forces the move.
  const std::string old_log(kSessionLogLimit - 40, 'x');
  td.dir.Write("RACELOT.LOG", old_log);
  td.dir.Write("RACELOT.LOG.1", "the log before");
  AppendSessionLog(td.door, VisitEndFor(EndReason::kQuit), 5);
  // The earlier RACELOT.LOG.1 is replaced, not added to: one old log is kept.
  EXPECT_EQ(td.dir.Read("RACELOT.LOG.1"), old_log);
  EXPECT_NE(OnlyLine(td).find("end=quit minutes=5"), std::string::npos);

  // Below the limit the line is appended.
  AppendSessionLog(td.door, VisitEndFor(EndReason::kIdle), 6);
  // The log has two lines by now, so it is read whole and not through OnlyLine.
  const std::string log = td.dir.Read("RACELOT.LOG");
  EXPECT_NE(log.find("end=quit"), std::string::npos);
  EXPECT_LT(log.find("end=quit"), log.find("end=idle"));
  EXPECT_EQ(td.dir.Read("RACELOT.LOG.1"), old_log);
}

TEST(SessionLog, ALogThatCannotBeWrittenNeverStopsTheDoor) {
  testing::TestDoor td;
  Visit(td);
  // A folder under the log's name cannot be opened for writing, not even by root, whom file
  // permissions would not hold back.
  fs::create_directory(td.dir.path() / "RACELOT.LOG");
  EXPECT_NO_THROW(AppendSessionLog(td.door, VisitEndFor(EndReason::kQuit), 1));
  // The run-time error ends the session in the ordinary way: RunDoorSession returns 0, and
  // KELVOR.ERR still gets its line although the session log cannot.
  EXPECT_EQ(RunDoorSession(td.door, [] { throw platform::RuntimeError(62, 7, "input past end"); }),
            0);
  EXPECT_EQ(td.dir.Read("KELVOR.ERR").substr(0, 30), "Kelvor: ERROR #  62  in Line 7");
  EXPECT_TRUE(fs::is_directory(td.dir.path() / "RACELOT.LOG"));
}

// A door folder that takes neither log (here: folders where they belong): each line goes to the
// system log, with why the folder did not take it.
TEST(SessionLog, LinesTheFolderDoesNotTakeGoToTheSystemLog) {
  using Severity = platform::SystemLog::Severity;
  testing::TestDoor td;
  Visit(td);
  fs::create_directory(td.dir.path() / "RACELOT.LOG");
  fs::create_directory(td.dir.path() / "KELVOR.ERR");
  // This one session makes two entries, the KELVOR.ERR line first and the visit's line second; the
  // direct call after it makes the third.
  RunDoorSession(td.door,
                 [] { throw platform::RuntimeError(70, 0, "open /x/RACELOT.USR: denied"); });
  AppendSessionLog(td.door, VisitEndFor(EndReason::kQuit), 3);

  const auto& logged = td.system_log.entries;
  // An ASSERT, because the lines below index three entries.
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].severity, Severity::kError);
  EXPECT_TRUE(logged[0].message.starts_with("Kelvor: ERROR #  70  in Line 0  ON 01-28-1994 AT "))
      << logged[0].message;
  EXPECT_NE(logged[0].message.find(" (KELVOR.ERR not written: "), std::string::npos);
  EXPECT_NE(logged[0].message.find((td.dir.path() / "KELVOR.ERR").string()), std::string::npos);
  EXPECT_EQ(logged[1].severity, Severity::kError);
  // The severity follows the way the visit ended, not the failure to write the log: an error end
  // is kError, a quit is kNotice.
  EXPECT_EQ(logged[2].severity, Severity::kNotice);
  const std::string log_path = (td.dir.path() / "RACELOT.LOG").string();
  for (const auto& entry : {logged[1], logged[2]}) {
    SCOPED_TRACE(entry.message);
    EXPECT_TRUE(entry.message.starts_with("1994-01-28T14:05:"));
    EXPECT_NE(entry.message.find(" node=4 caller=\"JOHN SMITH\" drop=\"DOOR.SYS DOOR.SYS\""),
              std::string::npos);
    // The reason is added to an otherwise complete visit line and names the path that failed, so
    // nothing of the entry is lost.
    EXPECT_NE(entry.message.find(" log_failure=\""), std::string::npos);
    EXPECT_NE(entry.message.find(log_path), std::string::npos);
  }
  EXPECT_NE(logged[1].message.find(" end=error code=70 line=0 cause=\"cannot open "
                                   "/x/RACELOT.USR: denied\""),
            std::string::npos);
  EXPECT_NE(logged[2].message.find(" end=quit minutes=3"), std::string::npos);
}

} // namespace
} // namespace door
