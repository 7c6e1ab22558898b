// Tests of the drop-file registry and dispatch: which format a path chooses, which file each kind
// reads and writes, and its errors.
#include "door/session/drop_files_internal.h"

#include "door/session/drop_door32.h"
#include "door/session/drop_doorsys.h"
#include "door/session/drop_dorinfo.h"
#include "door/session/drop_test_support.h"
#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

namespace door {
namespace {

using namespace testing;

// The iterator pair carries the length, so zero bytes inside a record reach the string, which a
// conversion from a C string would cut off.
std::string Bytes(const RecordBytes& r) {
  return std::string(r.begin(), r.end());
}

RecordBytes ToRecord(const std::string& s) {
  return RecordBytes(s.begin(), s.end());
}

// The text must have bare line feeds: a carriage return already in it would be kept and a second
// one added, so "A\r\n" would come out as "A\r\r\n".
std::string CrLf(std::string_view lf_text) {
  std::string out;
  for (const char c : lf_text) {
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return out;
}

constexpr std::string_view kDoorSysFile =
    "COM1:\n38400\n8\n2\n115200\nY\nN\nN\nN\nJo Ray\nTulsa, OK\n918-555-0100\n918-555-0199\n"
    "SECRET\n110\n42\n01-28-94\n3600\n60\nGR\n24\nN\n1,2,3\n1\n12/31/99\n17\nZ\n5\n12\n100\n"
    "2048\n07/04/70\n/bbs/main\n";

// A row fails if a format is added ahead of the one it expects. The rows with a DORINFO directory
// hold a name that two tests could claim, so they pin the order of the registry; DOOR.SYS.BAK pins
// that the name must stand at the end of the path.
TEST(DropFormats, TheFormatByTheEndOfThePath) {
  struct Case {
    std::string path;
    int kind;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", kPcboardSysKind},
      {"C:\\PCB\\USERS.SYS", kUsersSysKind},
      {"C:\\BBS\\DOOR.SYS", kDoorSysKind},
      {"DOOR.SYS", kDoorSysKind},
      {"C:\\WC\\CALLINFO.BBS", kCallinfoBbsKind},
      {"C:\\RA\\DORINFO1.DEF", kDorinfoDefKind},
      {"C:\\RA\\DORINFO.DEF", kDorinfoDefKind},
      {"C:\\RA\\DORINFOA.DEF", kDorinfoDefKind},
      {"C:\\SF\\SFDOORS.DAT", kSfdoorsDatKind},
      {"C:\\BBS\\USERINFO.DAT", kUserinfoDatKind},
      {"C:\\GT\\GTUSER.BBS", kGtuserBbsKind},
      {"C:\\TRI\\TRIBBS.SYS", kTribbsSysKind},
      {"/srv/bbs/node1/DOOR32.SYS", kDoor32SysKind},
      // The first test that holds wins.
      {"C:\\DORINFO\\USERS.SYS", kUsersSysKind},
      {"C:\\DORINFO\\SFDOORS.DAT", kSfdoorsDatKind},
      {"C:\\DORINFO\\X\\DOOR32.SYS", kDoor32SysKind},
      {"C:\\BBS\\DOOR.SYS.BAK", kNoDropFile},
      {"C:\\BBS\\EXITINFO.BBS", kNoDropFile},
      {"", kNoDropFile},
  };
  for (const auto& c : cases) {
    const DropFormat* format = DropFormatOf(c.path);
    // A path without a format gives nullptr, turned into kNoDropFile here so that one table serves
    // hits and misses alike.
    EXPECT_EQ(format != nullptr ? format->kind : kNoDropFile, c.kind) << c.path;
  }
}

// The file on disk is in lower case with bare line feeds and a closing Ctrl-Z, while the session
// has its path in upper case. The write-back must find the same file, end its lines with CR LF and
// drop the Ctrl-Z.
TEST(DropFiles, ADoorSysFromABbsOnLinuxIsReadAndReplacedWithCrLfLines) {
  TestDoor t;
  t.dir.Write("node1/door.sys", std::string(kDoorSysFile) + "\x1a");
  t.session.connection.DropFilePath = "NODE1/DOOR.SYS";
  ReadDoorSys(t.door);
  EXPECT_EQ(t.session.connection.DropFileKind, kDoorSysKind);
  EXPECT_EQ(t.session.drop.UserName, "Jo Ray");
  t.session.time.MinutesLeft = t.session.time.LogonMinutesLeft - 5;
  WriteDropFile(t.door);
  std::string expected = CrLf(kDoorSysFile);
  // The line ends belong to the search: a plain "60" would first be found inside "3600". The 6 is
  // the length of "\r\n60\r\n", and only this one line of the file may differ.
  expected.replace(expected.find("\r\n60\r\n"), 6, "\r\n55\r\n");
  EXPECT_EQ(t.dir.Read("node1/door.sys"), expected);
  // On a file system that tells case apart, a writer that used the session's path as it stands
  // would have made a second directory.
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "NODE1"));
}

// A text drop file cut short by a Ctrl-Z (the DOS end of file) with more of the BBS's lines
// after it: the door reads up to the Ctrl-Z, and the write-back puts its own values in the lines
// before it (the line it stands in included) and every byte from the Ctrl-Z on back as it stood.
// A Ctrl-Z after the last line only ends the file.
TEST(DropFiles, WhatAFileHoldsPastACtrlZGoesBackAsItStood) {
  struct Format {
    const char* name;
    std::string_view file;
    // Line numbers in this table, the keys of also_changed included, count from 1, hence the "- 1"
    // wherever they index a vector.
    int minutes_line;
    std::string minutes_written;             // the door's minutes left as the format writes them
    int kept_line;                           // a line of text the door writes back as it read it
    std::map<int, std::string> also_changed; // by the write-back of the whole file
  };
  const Format formats[] = {
      {"DOOR.SYS", kFullDoorSys, 19, "55", 11, {{17, "01-28-94"}}},
      {"USERINFO.DAT", kFullUserinfo, 8, "55", 14, {}},
      {"CALLINFO.BBS", kFullCallinfo, 5, "55", 3, {}},
      {"DORINFO1.DEF", kFullDorinfo, 12, " 55", 9, {{11, " 10"}}},
      {"SFDOORS.DAT", kFullSfdoors, 7, "55", 17, {}},
      {"TRIBBS.SYS", kFullTribbs, 7, "55", 9, {}},
  };
  struct Cut {
    const char* where;
    bool minutes;        // in the minutes line, else in the kept line; unused without a line
    std::size_t column;  // the Ctrl-Z's place in its line, from 0; npos: no Ctrl-Z in a line
    bool at_end = false; // a Ctrl-Z after the last line
  };
  // A column must not exceed the length of the line it cuts, or substr throws: the kept lines need
  // at least 3 characters, the minutes lines at least 1.
  const Cut cuts[] = {
      {"none", false, std::string::npos},   {"after the last line", false, std::string::npos, true},
      {"within the minutes line", true, 1}, {"within a line the door keeps", false, 3},
      {"at the start of a line", false, 0},
  };
  for (const Format& f : formats) {
    const std::vector<std::string> lines = Lines(f.file);
    // What a write-back of the uncut file gives, line by line; the loop below takes from it just
    // the lines that stand before the Ctrl-Z.
    std::vector<std::string> written = lines;
    written[f.minutes_line - 1] = f.minutes_written;
    for (const auto& [line, text] : f.also_changed) {
      written[line - 1] = text;
    }
    for (const Cut& c : cuts) {
      SCOPED_TRACE(std::string(f.name) + ", Ctrl-Z " + c.where);
      const int cut_line = c.minutes ? f.minutes_line : f.kept_line;
      std::string file;
      std::string expected;
      for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
        const std::string& line = lines[n - 1];
        // Without a cut each line takes this branch. With one, it covers the lines wholly before
        // the Ctrl-Z, which are written anew and so change from LF to CR LF.
        if (c.column == std::string::npos || n < cut_line) {
          file += line + "\n";
          expected += written[n - 1] + "\r\n";
        } else if (n == cut_line) {
          file += line.substr(0, c.column) + "\x1a" + line.substr(c.column) + "\n";
          // Three cases for what stands before the Ctrl-Z. At column 0 there is nothing, and
          // nothing is added. In the minutes line the door puts its whole value there: a line of
          // 60 cut at column 1 is "6", Ctrl-Z, "0" in the file and "55", Ctrl-Z, "0" afterwards.
          // In a kept line the part that was read goes back. The line end lies past the Ctrl-Z, so
          // it stays a bare line feed.
          expected += (c.column == 0 ? ""
                       : c.minutes   ? f.minutes_written
                                     : line.substr(0, c.column)) +
                      "\x1a" + line.substr(c.column) + "\n";
        } else {
          file += line + "\n";
          // Lines past the Ctrl-Z keep their old values and bare line feeds, even those that
          // also_changed lists.
          expected += line + "\n";
        }
      }
      // Nothing is added to the expected text: a Ctrl-Z with no bytes after it is not written
      // back.
      if (c.at_end) {
        file += "\x1a";
      }
      TestDoor t;
      // This has to come before the file under test is written: for the DOOR.SYS format both have
      // the same name, and the other order would replace the cut file by the whole one.
      t.dir.Write("DOOR.SYS", std::string(kFullDoorSys)); // beside USERINFO.DAT
      t.dir.Write(f.name, file);
      t.session.connection.DropFilePath = f.name;
      // The result is used without a check, so each name in the table must be one that the
      // registry knows.
      DropFormatOf(f.name)->read(t.door);
      // Set after the reading, because the reader fills the session from the file.
      t.session.time.MinutesLeft = 55;
      WriteDropFile(t.door);
      EXPECT_EQ(t.dir.Read(f.name), expected);
    }
  }
}

TEST(DropFiles, LinesBeforeACtrlZThatTheShortFormWouldDropGoBackAsRead) {
  // An empty main directory (line 33) makes the write-back end the file before it; with the BBS's
  // lines past a Ctrl-Z to follow, the lines between stay in their places.
  std::vector<std::string> lines = Lines(kFullDoorSys);
  lines[32].clear();
  std::string file;
  std::string expected;
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    const std::string& line = lines[n - 1];
    if (n < 43) {
      file += line + "\n";
      expected += (n == 17 ? "01-28-94" : n == 19 ? "55" : line) + "\r\n";
    } else if (n == 43) {
      file += line.substr(0, 2) + "\x1a" + line.substr(2) + "\n";
      expected += line.substr(0, 2) + "\x1a" + line.substr(2) + "\n";
    } else {
      file += line + "\n";
      expected += line + "\n";
    }
  }
  TestDoor t;
  t.dir.Write("DOOR.SYS", file);
  t.session.connection.DropFilePath = "DOOR.SYS";
  ReadDoorSys(t.door);
  t.session.time.MinutesLeft = 55;
  WriteDropFile(t.door);
  EXPECT_EQ(t.dir.Read("DOOR.SYS"), expected);
}

// The readers are called directly, not through the registry, so that each is matched with its own
// constant.
TEST(DropFiles, AMissingDropFileIsFileNotFoundWithTheReadersCode) {
  struct Case {
    const char* name;
    void (*read)(Door&);
    int code;
  };
  const Case cases[] = {
      {"DOOR.SYS", ReadDoorSys, kDoorSysErrorLine},
      {"CALLINFO.BBS", ReadCallinfo, kCallinfoErrorLine},
      {"TRIBBS.SYS", ReadTribbs, kTribbsErrorLine},
      {"DORINFO1.DEF", ReadDorinfo, kDorinfoErrorLine},
      {"DOOR32.SYS", ReadDoor32, kDoor32ErrorLine},
      {"PCBOARD.SYS", ReadPcboardSys, kPcboardSysErrorLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.session.connection.DropFilePath = c.name;
    try {
      c.read(t.door);
      // ADD_FAILURE lets the loop go on to the next reader, where FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), platform::error_code::kFileNotFound);
      // The table's code is the line number that the error carries; the error's own code is the
      // same for all the readers and is checked above.
      EXPECT_EQ(e.line(), c.code);
    }
  }
}

// The handle 5 is the file's second line and the node 3 its last. Comparing the whole file at the
// end also shows a mere change of line ends.
TEST(DropFiles, ALowerCaseDoor32SysIsFoundAndNeverWrittenBack) {
  TestDoor t;
  const std::string file = "2\n5\n115200\nMystic 1.12\n17\nJo Ray\nJR\n110\n60\n1\n3\n";
  t.dir.Write("door32.sys", file);
  t.session.connection.DropFilePath = "DOOR32.SYS";
  ReadDoor32(t.door);
  EXPECT_EQ(t.session.connection.SocketHandle, 5);
  EXPECT_EQ(t.session.connection.NodeNumber, 3);
  WriteDropFile(t.door);
  EXPECT_EQ(t.dir.Read("door32.sys"), file);
}

// Two cases that must stay apart: a session without a drop file gets the error screen and a beep,
// while a format that is read but not written back is passed over in silence.
TEST(DropFiles, AKindWithoutAWriterShowsTheWriteErrorAndWritesNothing) {
  TestDoor t;
  t.session.connection.DropFileKind = kNoDropFile;
  WriteDropFile(t.door);
  EXPECT_NE(t.door.screen().RowText(20).find("Error writing System File!!"), std::string::npos);
  EXPECT_EQ(t.door.screen().RowText(20).find("Error"), 19u); // column 20
  EXPECT_EQ(t.console.beeps, 1);

  TestDoor gt;
  gt.dir.Write("GTUSER.BBS", "b JO RAY X 2400 ANSI 01-28-94 60 90 14:00\n");
  gt.session.connection.DropFilePath = "GTUSER.BBS";
  ReadGtuser(gt.door);
  WriteDropFile(gt.door);
  EXPECT_EQ(gt.dir.Read("GTUSER.BBS"), "b JO RAY X 2400 ANSI 01-28-94 60 90 14:00\n");
  EXPECT_EQ(gt.console.beeps, 0);
}

// PCBoard on disk: PCBOARD.SYS, PCBOARD.DAT naming the user file, five user records with the
// caller at record 3.
struct PcboardFiles {
  TestDoor t;
  // The user file as first written, for tests to compare with the file after the write-back.
  std::string users_before;
  // The path can be changed so that a test can put the settings file where only the environment
  // variable leads to it.
  explicit PcboardFiles(const std::string& dat_path = "pcb/PCBOARD.DAT") {
    t.dir.Write("pcb/pcboard.sys", Bytes(PcboardSys()));
    std::string dat;
    for (int line = 1; line <= 119; ++line) {
      dat += (line == 29 ? std::string("main/users") : "setting " + std::to_string(line)) + "\n";
    }
    t.dir.Write(dat_path, dat);
    for (int record = 1; record <= 5; ++record) {
      // The neighbours are filled from 11, 22, 44 and 55, so that a record read from or written to
      // the wrong place shows up as a difference.
      users_before += record == 3 ? Bytes(PcbUser()) : Bytes(Pattern(kPcbUserSize, record * 11));
    }
    t.dir.Write("main/users", users_before);
    // Upper case on purpose, over files in lower case: the tests built on this also go through the
    // search that ignores case.
    t.session.connection.DropFilePath = "PCB/PCBOARD.SYS";
  }
};

TEST(DropFiles, PcboardSysAndTheCallersUserRecordGoBackWithOnlyTheSessionsChanges) {
  for (const bool from_environment : {false, true}) {
    SCOPED_TRACE(from_environment ? "PCBDAT" : "PCBOARD.DAT beside PCBOARD.SYS");
    PcboardFiles f(from_environment ? "elsewhere/pcb.dat" : "pcb/PCBOARD.DAT");
    if (from_environment) {
      f.t.environment.values["PCBDAT"] = "elsewhere/pcb.dat";
    }
    SessionInfo& s = f.t.session;
    ReadPcboardSys(f.t.door);
    EXPECT_EQ(s.connection.DropFileKind, kPcboardSysKind);
    EXPECT_EQ(s.drop.UsersFilePath, "main/users");
    EXPECT_EQ(s.drop.City, "TULSA, OK");
    s.time.MinutesLeft = s.time.LogonMinutesLeft - 5;
    s.time.MinutesUsed += 5;
    s.drop.SecurityLevel = 120;
    WriteDropFile(f.t.door);

    std::string users_after = f.users_before;
    // Record 3 starts after two whole records, and the security level is the byte at offset 107 in
    // it. The rest of the file, the four other users included, must be unchanged.
    users_after[2 * kPcbUserSize + 107] = static_cast<char>(120);
    EXPECT_EQ(f.t.dir.Read("main/users"), users_after);
    // Starts from the record as first written and patches three fields, so a change to any other
    // byte fails. The integer at 109 is the minutes left, 55.
    RecordBytes sys = PcboardSys();
    Put(sys, 11, "N");
    PutInt(sys, 54, 15);
    PutInt(sys, 109, 55);
    ExpectBytes(ToRecord(f.t.dir.Read("pcb/pcboard.sys")), sys);
  }
}

// 300 is above 255, the most a byte holds. The check must come before the first write, or one file
// would have the new session and the other the old.
TEST(DropFiles, ALevelBeyondOneByteLeavesBothPcboardFilesAsTheyWere) {
  PcboardFiles f;
  ReadPcboardSys(f.t.door);
  f.t.session.drop.SecurityLevel = 300;
  // Changed as well so that PCBOARD.SYS would differ if it were written before the level is
  // refused.
  f.t.session.time.MinutesLeft = 1;
  try {
    WriteDropFile(f.t.door);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kIllegalFunctionCall);
  }
  EXPECT_EQ(f.t.dir.Read("main/users"), f.users_before);
  EXPECT_EQ(f.t.dir.Read("pcb/pcboard.sys"), Bytes(PcboardSys()));
}

// Each block builds its own files, so the damage done in one does not reach the next. The kinds of
// ending differ: a short or inconsistent file is a run-time error, a file without a caller ends
// the program.
TEST(DropFiles, PcboardSysThatIsShortOrHasNoCallerEndsTheReading) {
  {
    PcboardFiles f;
    f.t.dir.Write("pcb/pcboard.sys", Bytes(PcboardSys()).substr(0, 100));
    EXPECT_THROW(ReadPcboardSys(f.t.door), platform::RuntimeError);
  }
  {
    PcboardFiles f;
    RecordBytes sys = PcboardSys();
    Put(sys, 18, "     "); // no connect speed: no caller
    f.t.dir.Write("pcb/pcboard.sys", Bytes(sys));
    EXPECT_THROW(ReadPcboardSys(f.t.door), ProgramEnd);
  }
  {
    PcboardFiles f;
    RecordBytes sys = PcboardSys();
    PutInt(sys, 23, 6); // beyond the five records of the user file
    f.t.dir.Write("pcb/pcboard.sys", Bytes(sys));
    try {
      ReadPcboardSys(f.t.door);
      FAIL() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), platform::error_code::kBadRecordNumber);
    }
  }
}

// One write-back updates three files, so each is checked for its own sign of it. The two size
// checks show that records are replaced in place, with nothing cut or appended.
TEST(DropFiles, UsersSysWritesTheUserRecordPcboardSysAndItself) {
  PcboardFiles f;
  f.t.dir.Write("pcb/users.sys", Bytes(UsersSys(1500)));
  SessionInfo& s = f.t.session;
  s.connection.DropFilePath = "PCB/USERS.SYS";
  ReadUsersSys(f.t.door);
  EXPECT_EQ(s.connection.DropFileKind, kUsersSysKind);
  EXPECT_EQ(s.drop.UsersSysVersion, 1500);
  s.time.MinutesLeft = s.time.LogonMinutesLeft - 5;
  s.time.MinutesUsed += 5;
  WriteDropFile(f.t.door);
  EXPECT_EQ(f.t.dir.Read("pcb/users.sys").size(), kUsersSysLongSize);
  EXPECT_EQ(f.t.dir.Read("pcb/users.sys")[39], 1);
  const std::string sys = f.t.dir.Read("pcb/pcboard.sys");
  // The integer is stored low byte first, and the shift binds tighter than the "|". Keep the
  // expected value below 128, since char may be signed and a larger low byte would come out
  // negative.
  EXPECT_EQ(sys[109] | sys[110] << 8, 55);
  EXPECT_EQ(f.t.dir.Read("main/users").size(), 5 * kPcbUserSize);
}

// Only USERS.SYS is on disk here. The message belongs on the local screen with one beep, and the
// last check makes sure that nothing went out over the link.
TEST(DropFiles, UsersSysWithoutItsPcboardSysEndsWithAMessage) {
  TestDoor t;
  t.dir.Write("pcb/users.sys", Bytes(UsersSys(1500)));
  t.session.connection.DropFilePath = "PCB/USERS.SYS";
  EXPECT_THROW(ReadUsersSys(t.door), ProgramEnd);
  EXPECT_NE(t.door.screen().RowText(1).find("Error reading PCBOARD.SYS"), std::string::npos);
  EXPECT_EQ(t.console.beeps, 1);
  EXPECT_TRUE(t.link.sent.empty());
}

} // namespace
} // namespace door
