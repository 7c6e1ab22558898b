// Tests of the DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS readers and writers.
#include "door/session/drop_dorinfo.h"

#include "door/session/drop_test_support.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace door {
namespace {

using testing::ExpectWrittenBack;
using testing::Lines;

// 14:05 is minute 845 of the day, the figure behind the logon minutes and minutes left expected
// below.
const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// The parsers fill LogonMinutesLeft, while the written minutes follow what is left now: 60 - 5
// gives the 55 expected in the files. LocalMode has to be set before a DORINFO file is formatted,
// since its port line depends on it.
void UseFiveMinutes(SessionInfo& s) {
  s.time.MinutesLeft = s.time.LogonMinutesLeft - 5;
  s.time.MinutesUsed += 5;
  s.connection.LocalMode = s.connection.ConnectRate == "LOCAL"; // as start-up decides it
}

// All thirteen lines are here, the last being the FOSSIL line. In the tests the index into the
// lines is one less than the file's line number.
constexpr std::string_view kDorinfoFile = "RACING BBS\nSAM\nSYSOP\nCOM1\n19200 BAUD,N,8,1\n0\nJO\n"
                                          "RAY\nTULSA, OK\n1\n10\n60\n1\n";

TEST(Dorinfo, ReadsTheCallerAndWritesBackTheSignedNumbers) {
  SessionInfo s;
  const auto read = Lines(kDorinfoFile);
  ParseDorinfo(s, read, "/BBS/NODE2/DORINFO2.DEF", kNow);
  EXPECT_EQ(s.connection.DropFileKind, kDorinfoDefKind);
  EXPECT_EQ(s.drop.UserName, "JO RAY");
  EXPECT_EQ(s.connection.ComPort, 1);
  EXPECT_EQ(s.connection.ConnectRate, "19200");
  // The file has one rate, so the port rate must equal it.
  EXPECT_EQ(s.connection.PortRate, "19200");
  EXPECT_EQ(s.connection.NodeNumber, 2);
  EXPECT_TRUE(s.terminal.ColorOn);
  EXPECT_EQ(s.drop.SecurityLevel, 10);
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  EXPECT_EQ(s.time.LogonTime, "14:05");
  EXPECT_EQ(s.drop.LastDateOn, "01-01-80");
  EXPECT_EQ(s.drop.TimesOn, 1);
  UseFiveMinutes(s);
  // Line 11 of 10 goes back as " 10": the signed form with its leading blank.
  ExpectWrittenBack(read, FormatDorinfo(s), {{11, " 10"}, {12, " 55"}});
}

TEST(Dorinfo, EdgeCases) {
  struct Case {
    const char* name;
    const char* port;
    const char* baud;
    const char* path;
    const char* rate;
    bool local;
    int node;
    const char* written_port;
  };
  // The first case depends on the order of reading: the baud line gives "0" and the COM0 line then
  // makes it LOCAL. In the second the rate stays empty, as in a new session, because no blank ends
  // the first word.
  const Case cases[] = {
      {"COM0 is local", "COM0", "0 BAUD", "DORINFO1.DEF", "LOCAL", true, 1, "COM0"},
      {"a rate without a blank", "COM1", "19200", "DORINFO1.DEF", "", false, 1, "COM1"},
      {"DORINFO.DEF is node 1", "COM2", "2400 BAUD", "C:\\BBS\\DORINFO.DEF", "2400", false, 1,
       "COM2"},
      {"node 7", "COM2", "2400 BAUD", "DORINFO7.DEF", "2400", false, 7, "COM2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = Lines(kDorinfoFile);
    lines[3] = c.port;
    lines[4] = c.baud;
    SessionInfo s;
    ParseDorinfo(s, lines, c.path, kNow);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(s.connection.NodeNumber, c.node);
    UseFiveMinutes(s);
    EXPECT_EQ(s.connection.LocalMode, c.local);
    EXPECT_EQ(FormatDorinfo(s)[3], c.written_port);
  }
}

TEST(Dorinfo, AFileWithoutTheFossilLineIsWrittenWithTwelveLines) {
  SessionInfo s;
  auto lines = Lines(kDorinfoFile);
  lines.resize(12);
  lines[9] = "0";
  ParseDorinfo(s, lines, "DORINFO1.DEF", kNow);
  EXPECT_FALSE(s.terminal.ColorOn);
  EXPECT_EQ(FormatDorinfo(s).size(), 12u);
}

// There are 32 lines, without the FOSSIL line. Texts such as X18 carry their own line number, so a
// carried line that came back in the wrong place would show.
constexpr std::string_view kSfdoorsFile =
    "17\nJO RAY\nSECRET\nJO\n38400\n1\n60\n3600\n/bbs/dl\nTRUE\n110\n5\n12\n90\n34200\n90\n"
    "/bbs/ul\nX18\nX19\nX20\nTRUE\nX22\nX23\n2\n7\n2\n2048\n100\n512\n4096\n918-555-0100\n"
    "TULSA, OK\n";

TEST(Sfdoors, ReadsTheCallerAndWritesBackOnlyTheMinutes) {
  SessionInfo s;
  const auto read = Lines(kSfdoorsFile);
  ParseSfdoors(s, read, kNow);
  EXPECT_EQ(s.connection.DropFileKind, kSfdoorsDatKind);
  EXPECT_EQ(s.drop.UserName, "JO RAY");
  EXPECT_EQ(s.connection.ConnectRate, "38400");
  EXPECT_EQ(s.connection.ComPort, 1);
  EXPECT_TRUE(s.terminal.AnsiDetected);
  EXPECT_TRUE(s.terminal.ColorOn);
  EXPECT_TRUE(s.connection.ErrorCorrected);
  EXPECT_EQ(s.connection.NodeNumber, 2);
  EXPECT_EQ(s.time.LogonTime, "9:30");
  EXPECT_EQ(s.time.LogonMinute, 845); // from the clock: line 15 leaves it alone
  EXPECT_EQ(s.drop.LastDateOn, "01-28-94");
  UseFiveMinutes(s);
  // Line 16 (the time limit) goes back as the BBS wrote it.
  ExpectWrittenBack(read, FormatSfdoors(s), {{7, "55"}});
}

TEST(Sfdoors, LogonSecondsAndLocalRates) {
  struct Case {
    const char* seconds;
    const char* logon_time;
  };
  // 36060 seconds is 10 hours and 1 minute, which shows that the minutes get no leading zero.
  // Midnight gives "0:0", not an empty time.
  for (const Case& c : {Case{"34200", "9:30"}, Case{"36060", "10:1"}, Case{"0", "0:0"}}) {
    SCOPED_TRACE(c.seconds);
    auto lines = Lines(kSfdoorsFile);
    lines[14] = c.seconds;
    SessionInfo s;
    ParseSfdoors(s, lines, kNow);
    EXPECT_EQ(s.time.LogonTime, c.logon_time);
  }
  auto lines = Lines(kSfdoorsFile);
  lines[4] = "0";
  SessionInfo s;
  ParseSfdoors(s, lines, kNow);
  EXPECT_EQ(s.connection.ConnectRate, "LOCAL");
  EXPECT_EQ(FormatSfdoors(s)[4], "0");
  lines.push_back("FOSSIL");
  ParseSfdoors(s, lines, kNow);
  EXPECT_EQ(FormatSfdoors(s).size(), 33u);
  EXPECT_EQ(FormatSfdoors(s)[32], "FOSSIL");
}

TEST(Gtuser, CutsTheFieldsOfItsLine) {
  SessionInfo s;
  // The security letter gives 26 - 1 = 25. The X is a field the parser skips, and the two rates
  // differ so that a swap of port and connect rate would show.
  ParseGtuser(s, Lines("b JO RAY X 19200,38400 ANSI 01-28-94 60 90 14:00\n"), kNow);
  EXPECT_EQ(s.connection.DropFileKind, kGtuserBbsKind);
  EXPECT_EQ(s.drop.SecurityLevel, 25);
  EXPECT_EQ(s.drop.FirstName, "JO");
  EXPECT_EQ(s.drop.LastName, "RAY");
  EXPECT_EQ(s.drop.UserName, "JO RAY");
  EXPECT_EQ(s.connection.PortRate, "19200");
  EXPECT_EQ(s.connection.ConnectRate, "38400");
  EXPECT_TRUE(s.terminal.ColorOn);
  EXPECT_EQ(s.drop.LastDateOn, "01-28-94");
  EXPECT_EQ(s.time.LogonTime, "14:00");
  EXPECT_EQ(s.time.LogonMinute, 840);
  EXPECT_EQ(s.time.LogonMinutesLeft, 55); // the smaller limit less the 5 minutes since logon
  EXPECT_TRUE(s.terminal.LocalDisplay);
}

TEST(Gtuser, SecurityLetters) {
  struct Case {
    char first;
    int level;
  };
  // Both ends of each range are tried, where a wrong offset would show, and "#" stands for
  // characters outside them.
  const Case cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
                        {'a', 26}, {'b', 25}, {'z', 1},  {'#', 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    SessionInfo s;
    // Only the first character changes. The remaining fields must all be there, or the parser
    // would throw before setting the level.
    ParseGtuser(s, {std::string(1, c.first) + " JO RAY X 2400 ANSI 01-28-94 60 90 14:00"}, kNow);
    EXPECT_EQ(s.drop.SecurityLevel, c.level);
  }
}

TEST(Gtuser, RatesNamesAndTheClock) {
  struct Case {
    const char* name;
    const char* line;
    platform::LocalTime now;
    const char* rate;
    const char* user;
    int minutes_left;
  };
  // The limits stand in either order, 60 90 and 90 60, and both give 60 - 5 = 55, so the smaller
  // wins wherever it is. In the last case 23:50 to 00:05 is 15 minutes, which leaves 45.
  const Case cases[] = {
      {"local rate", "A JO RAY X LOCAL ANSI 01-28-94 60 90 14:00", kNow, "LOCAL", "JO RAY", 55},
      {"no last name", "A JO ; X 2400 MONO 01-28-94 90 60 14:00", kNow, "2400", "JO  ", 55},
      {"logon before midnight", "A JO RAY X 2400 ANSI 01-27-94 60 90 23:50",
       platform::LocalTime{1994, 1, 28, 0, 5, 0}, "2400", "JO RAY", 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    ParseGtuser(s, {c.line}, c.now);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(s.drop.UserName, c.user);
    EXPECT_EQ(s.time.LogonMinutesLeft, c.minutes_left);
  }
}

TEST(Gtuser, ALineWithTooFewFieldsIsARunTimeError) {
  // The parser needs nine blanks. The empty line has none, and the other has seven, so it stops
  // short of the second limit and the time.
  for (const char* line : {"", "A JO RAY X 2400 ANSI 01-28-94 60"}) {
    SCOPED_TRACE(line);
    SessionInfo s;
    try {
      ParseGtuser(s, {line}, kNow);
      // Without this the test would pass when nothing is thrown, since the checks on the error
      // stand only in the catch block.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), platform::error_code::kIllegalFunctionCall);
      EXPECT_EQ(e.line(), kGtuserErrorLine);
    }
  }
}

constexpr std::string_view kTribbsFile = "17\nJo Ray\nSECRET\n110\nY\nY\n60\n918-555-0100\n"
                                         "Tulsa, OK\n07/04/70\n2\n1\n38400\n115200\nREGISTERED\n"
                                         "Y\nRacing BBS\nSam Sysop\n";

TEST(Tribbs, ReadsTheCallerAndWritesBackOnlyTheMinutes) {
  SessionInfo s;
  const auto read = Lines(kTribbsFile);
  ParseTribbs(s, read, kNow);
  EXPECT_EQ(s.connection.DropFileKind, kTribbsSysKind);
  EXPECT_EQ(s.drop.UserName, "Jo Ray");
  EXPECT_EQ(s.drop.FirstName, "Jo");
  EXPECT_TRUE(s.terminal.AnsiDetected);
  EXPECT_EQ(s.connection.ConnectRate, "38400");
  EXPECT_EQ(s.connection.PortRate, "115200");
  EXPECT_EQ(s.names.SysopFirstName, "Sam");
  EXPECT_EQ(s.names.SysopLastName, "Sysop");
  EXPECT_EQ(s.drop.LastDateOn, "01-01-80");
  UseFiveMinutes(s);
  // The connect rate, port rate and sysop name pass through codecs that rewrite or split them, yet
  // must come back as read; only the minutes change.
  ExpectWrittenBack(read, FormatTribbs(s), {{7, "55"}});
}

TEST(Tribbs, LinesAreTakenAsWrittenExceptTheFlags) {
  auto lines = Lines(kTribbsFile);
  lines[1] = "Jo Ray ";
  lines[4] = " N ";
  lines[5] = "Y ";
  SessionInfo s;
  ParseTribbs(s, lines, kNow);
  EXPECT_EQ(s.drop.UserName, "Jo Ray ");
  EXPECT_EQ(s.drop.ExpertMode, "N");
  EXPECT_TRUE(s.terminal.AnsiDetected);
  EXPECT_EQ(FormatTribbs(s)[1], "Jo Ray ");
}

TEST(Tribbs, ZeroRatesAreALocalSessionAndGoBackAsZero) {
  auto lines = Lines(kTribbsFile);
  lines[12] = "0";
  lines[13] = "0";
  SessionInfo s;
  ParseTribbs(s, lines, kNow);
  EXPECT_EQ(s.connection.ConnectRate, "LOCAL");
  EXPECT_EQ(s.connection.PortRate, "LOCAL");
  s.terminal.AnsiDetected = false; // the ANSI detection found none
  UseFiveMinutes(s);
  ExpectWrittenBack(lines, FormatTribbs(s), {{6, "N"}, {7, "55"}});
}

} // namespace
} // namespace door
