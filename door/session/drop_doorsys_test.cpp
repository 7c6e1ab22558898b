// Tests of the DOOR.SYS, USERINFO.DAT and CALLINFO.BBS readers and writers.
#include "door/session/drop_doorsys.h"

#include "door/session/drop_test_support.h"

#include <gtest/gtest.h>

namespace door {
namespace {

using testing::ExpectWrittenBack;
using testing::kFullDoorSys;
using testing::Lines;

// Reads DOOR.SYS, USERINFO.DAT and CALLINFO.BBS texts into a session, checks the fields, then
// formats the session and compares the result with the lines read. The write-back checks list the
// lines expected to differ, numbered from 1, while the vectors are indexed from 0. USERINFO.DAT is
// parsed into a session that already holds DOOR.SYS, as its values override only what it names.
// The fixed clock matters only to a DOOR.SYS that gives no logon time.
const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// What the status line leaves after five minutes in the door.
void UseFiveMinutes(SessionInfo& s) {
  // Counts down from the minutes read at logon, which stay unchanged: 60 gives 55. The used
  // minutes are added to, since CALLINFO.BBS may bring a count of its own.
  s.time.MinutesLeft = s.time.LogonMinutesLeft - 5;
  s.time.MinutesUsed += 5;
}

TEST(DoorSys, ReadsTheCallerAndWritesBackOnlyTheTimeAndTheDate) {
  SessionInfo s;
  const auto read = Lines(kFullDoorSys);
  ParseDoorSys(s, read, kNow);
  EXPECT_EQ(s.connection.DropFileKind, kDoorSysKind);
  EXPECT_EQ(s.connection.ComPort, 1);
  EXPECT_EQ(s.connection.ConnectRate, "38400");
  EXPECT_EQ(s.connection.NodeNumber, 2);
  EXPECT_EQ(s.drop.UserName, "Jo Ray");
  EXPECT_EQ(s.drop.SecurityLevel, 110);
  EXPECT_EQ(s.drop.LastDateOn, "01-28-94");
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  EXPECT_TRUE(s.terminal.ColorOn);
  EXPECT_TRUE(s.terminal.LocalDisplay);
  EXPECT_FALSE(s.terminal.PrinterOn);
  EXPECT_EQ(s.drop.AliasName, "JR");
  EXPECT_TRUE(s.connection.ErrorCorrected);
  EXPECT_EQ(s.time.LogonTime, "14:00");
  // 14 * 60 = 840, from the file's 14:00. The clock's 14:05 is not used, because the reader turns
  // to it only when the logon time is empty.
  EXPECT_EQ(s.time.LogonMinute, 840);
  EXPECT_EQ(s.drop.MessagesLeft, 9);

  UseFiveMinutes(s);
  ExpectWrittenBack(read, FormatDoorSys(s), {{17, "01-28-94"}, {19, "55"}});
}

TEST(DoorSys, SysopTogglesAndLevelAreHandedBack) {
  SessionInfo s;
  const auto read = Lines(kFullDoorSys);
  ParseDoorSys(s, read, kNow);
  UseFiveMinutes(s);
  // Changed after the parse: the writer takes these lines from the session's current values, not
  // from the text read.
  s.terminal.LocalDisplay = false;
  s.terminal.PrinterOn = true;
  s.drop.SecurityLevel = 120;
  ExpectWrittenBack(read, FormatDoorSys(s),
                    {{6, "N"}, {7, "Y"}, {15, "120"}, {17, "01-28-94"}, {19, "55"}});
}

TEST(DoorSys, LinesOfTheFileAreTrimmedAndNumbersReadLeniently) {
  SessionInfo s;
  // Blanks around a value are dropped, and a number is read from the start of its text, so "3
  // nodes" gives 3.
  ParseDoorSys(s, Lines("COM2:  \n 2400 \n8\n 3 nodes\n"), kNow);
  EXPECT_EQ(s.connection.ComPortText, "COM2:");
  EXPECT_EQ(s.connection.ConnectRate, "2400");
  EXPECT_EQ(s.connection.NodeNumber, 3);
}

TEST(DoorSys, EdgeCases) {
  struct Case {
    const char* name;
    std::string_view file;
    int com_port;
    const char* rate;
    bool colour;
  };
  const Case cases[] = {
      {"COM0: is a local session", "COM0:\n38400\n", 0, "LOCAL", false},
      {"COM16: is beyond the ports", "COM16:\n38400\n", 0, "LOCAL", false},
      {"COM15: is a port", "COM15:\n38400\n", 15, "38400", false},
      {"RIP is colour", "COM1:\n2400\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nRIP\n", 1, "2400", true},
      {"NG is plain", "COM1:\n2400\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nNG\n", 1, "2400", false},
      {"gr in lower case", "COM1:\n2400\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\ngr\n", 1, "2400", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    ParseDoorSys(s, Lines(c.file), kNow);
    EXPECT_EQ(s.connection.ComPort, c.com_port);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(s.terminal.ColorOn, c.colour);
    const auto written = FormatDoorSys(s);
    // Stops the test here if the result is too short for the two indexed reads below.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], Lines(c.file)[0]); // the COM port goes back as read
    EXPECT_EQ(written[1], Lines(c.file)[1]);
  }
}

TEST(DoorSys, LastDateOnIsDashedOnlyWhenItIsADate) {
  // A date needs at least eight characters with separators in the third and sixth places. Only the
  // last two characters of the year are kept, so 1994 becomes 94; "0128 94" has seven characters
  // and stays as read.
  const std::pair<std::string, std::string> cases[] = {
      {"01/28/94", "01-28-94"},
      {"01-28-94", "01-28-94"},
      {"01/28/1994", "01-28-94"},
      {"110", "110"}, // not a date: kept, so that write-backs do not grow it
      {"0128 94", "0128 94"},
      {"", ""},
  };
  for (const auto& [line17, stored] : cases) {
    SCOPED_TRACE(line17);
    std::string file = "COM1:\n2400\n";
    for (int line = 3; line < 17; ++line) {
      file += "\n";
    }
    file += line17 + "\n";
    SessionInfo s;
    ParseDoorSys(s, Lines(file), kNow);
    EXPECT_EQ(s.drop.LastDateOn, stored);
    SessionInfo again;
    // A second pass through writer and reader must change nothing, or the stored text would drift
    // with each write-back.
    ParseDoorSys(again, FormatDoorSys(s), kNow);
    EXPECT_EQ(again.drop.LastDateOn, stored);
  }
}

TEST(DoorSys, WrittenLengthFollowsTheDirectories) {
  // Cuts the full file to its first lines. The count must not exceed the file's own length, as
  // resize would then append empty lines.
  const auto first_lines = [](int count) {
    auto lines = Lines(kFullDoorSys);
    lines.resize(static_cast<std::size_t>(count));
    return lines;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::size_t written;
  };
  auto empty_gen = first_lines(52);
  empty_gen[33] = "";
  auto no_main = first_lines(34);
  no_main[32] = "";
  const Case cases[] = {
      {"52 lines", first_lines(52), 52},     {"33 lines", first_lines(33), 33},
      {"empty line 34", empty_gen, 33},      {"32 lines", first_lines(32), 32},
      {"empty main directory", no_main, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    ParseDoorSys(s, c.lines, kNow);
    EXPECT_EQ(FormatDoorSys(s).size(), c.written);
  }
}

TEST(DoorSys, AShortFileLeavesTheRestAndTakesTheLogonTimeFromTheClock) {
  SessionInfo s;
  s.drop.AliasName = "kept";
  ParseDoorSys(s, Lines("COM1:\n2400\n8\n1\n2400\nY\nN\nN\nN\nJo Ray\n"), kNow);
  EXPECT_EQ(s.drop.UserName, "Jo Ray");
  EXPECT_EQ(s.drop.AliasName, "kept");
  EXPECT_EQ(s.time.LogonTime, "14:05");
  EXPECT_EQ(s.time.LogonMinute, 845);
}

// USERINFO.DAT, read over the DOOR.SYS of its directory.
constexpr std::string_view kUserinfoFile =
    "Jo Ray\n14400\nx\nANSI\nY\n14:00 01-28-94\nFALSE\n60\n"
    "TEXT9\n10\n11\nTEXT12\n13\nTEXT14\nJoey\nTEXT16\n100000\n"
    "200000\n01-27-94\n";

TEST(Userinfo, OverridesDoorSysAndWritesBackOnlyTheMinutes) {
  SessionInfo s;
  ParseDoorSys(s, Lines(kFullDoorSys), kNow);
  const auto read = Lines(kUserinfoFile);
  // Must follow the DOOR.SYS parse: the rate 38400 becomes 14400 and the alias JR becomes Joey,
  // while the security level, which this format lacks, stays.
  ParseUserinfo(s, read);
  EXPECT_EQ(s.connection.DropFileKind, kUserinfoDatKind);
  EXPECT_EQ(s.connection.ConnectRate, "14400");
  EXPECT_EQ(s.drop.AliasName, "Joey");
  EXPECT_EQ(s.time.LogonTime, "14:00");
  EXPECT_EQ(s.time.LogonMinute, 840);
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  EXPECT_EQ(s.drop.SecurityLevel, 110); // from DOOR.SYS
  UseFiveMinutes(s);
  ExpectWrittenBack(read, FormatUserinfo(s), {{8, "55"}});
}

TEST(Userinfo, MissingLinesKeepTheDoorSysValues) {
  SessionInfo s;
  ParseDoorSys(s, Lines(kFullDoorSys), kNow);
  ParseUserinfo(s, Lines("Jo Ray\n14400\n"));
  EXPECT_EQ(s.drop.AliasName, "JR");
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  const auto written = FormatUserinfo(s);
  // The writer gives all 19 lines of the format even though only two were read.
  ASSERT_EQ(written.size(), 19u);
  EXPECT_EQ(written[9], "0"); // a carried number the file lacked
  EXPECT_EQ(written[2], "");
}

// A full CALLINFO.BBS as a BBS writes it.
constexpr std::string_view kCallinfoFile =
    "JO RAY\n3\nTULSA, OK\n50\n45\nCOLOR\nSECRET\n17\n10\nTEN\n14:00 01-28-94\nABC\n2\n1024\n"
    "100\n0\n918-555-0100\n01/27/94 13:10\nN\nZ\n01/27/94\n42\n24\nN\n5\n12\n8N1\nREMOTE\nCOM2\n"
    "07/04/70\n19200\nX32\nV.42BIS/MNP5\nX34\n3\nX36\n";

TEST(Callinfo, ReadsTheCallerAndWritesBackOnlyTheTime) {
  SessionInfo s;
  const auto read = Lines(kCallinfoFile);
  ParseCallinfo(s, read);
  EXPECT_EQ(s.connection.DropFileKind, kCallinfoBbsKind);
  EXPECT_EQ(s.connection.ConnectRate, "9600");
  EXPECT_EQ(s.connection.ComPort, 2);
  EXPECT_EQ(s.connection.PortRate, "19200");
  EXPECT_TRUE(s.terminal.ColorOn);
  EXPECT_TRUE(s.connection.ErrorCorrected);
  EXPECT_TRUE(s.terminal.LocalDisplay);
  EXPECT_EQ(s.connection.NodeNumber, 3);
  EXPECT_EQ(s.drop.LastDateOn, "01-27-94");
  EXPECT_EQ(s.time.LogonTime, "14:00");
  EXPECT_EQ(s.time.LogonMinutesLeft, 45);
  UseFiveMinutes(s);
  ExpectWrittenBack(read, FormatCallinfo(s), {{5, "40"}, {9, "15"}});
}

TEST(Callinfo, RateCodesReadAndWrittenBack) {
  struct Case {
    const char* code;
    const char* rate;
  };
  // 14400 is not in the code table, so it is kept as the rate and written back as it stands.
  const Case cases[] = {{"0", "2400"},  {"1", "300"},   {"2", "1200"},     {"3", "9600"},
                        {"4", "19200"}, {"5", "LOCAL"}, {"14400", "14400"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto lines = Lines(kCallinfoFile);
    lines[1] = c.code;
    SessionInfo s;
    ParseCallinfo(s, lines);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(FormatCallinfo(s)[1], c.code);
  }
}

TEST(Callinfo, LocalSessionsAndNodeNumbers) {
  struct Case {
    const char* name;
    std::size_t line; // from 1
    const char* text;
    const char* rate;
    int node;
  };
  const Case cases[] = {
      {"local on line 28", 28, "local", "LOCAL", 3},
      {"COM0 on line 29", 29, "COM0", "LOCAL", 3},
      {"node 0", 35, "0", "9600", 1},
      {"no node", 35, "", "9600", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = Lines(kCallinfoFile);
    lines[c.line - 1] = c.text;
    SessionInfo s;
    ParseCallinfo(s, lines);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(s.connection.NodeNumber, c.node);
    // The node is written from the session, so "0" and an empty line both go back as 1; the other
    // lines go back as read.
    EXPECT_EQ(FormatCallinfo(s)[c.line - 1], c.line == 35 ? std::to_string(c.node) : c.text);
  }
  SessionInfo s;
  ParseCallinfo(s, Lines("JO RAY\n3\n"));
  EXPECT_EQ(s.connection.NodeNumber, 1);
  EXPECT_EQ(FormatCallinfo(s).size(), 36u);
}

} // namespace
} // namespace door
