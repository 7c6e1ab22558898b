// Tests of the PCBoard drop-file readers and writers.
#include "door/session/drop_pcboard_internal.h"

#include "door/session/drop_test_support.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

using namespace testing;

// Checks that PCBoard drop records survive a trip through the session: each record test parses
// fixture bytes into a SessionInfo, changes some fields as a visit would, formats the record again
// and compares bytes. The expected record is a copy of the one read, patched at the offsets that
// may change, so a write to a wrong offset fails as well as a missing one. PCBOARD.SYS is parsed
// first, then the user record, then USERS.SYS where there is one. Other tests cover records that
// are too short, values too large for their field, and the expiry day count.
const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// Time left is set from the logon value while time used is added to, so call this once per
// session: with the fixture's 60 minutes a second call would still leave 55 but count ten minutes
// as used.
void UseFiveMinutes(SessionInfo& s) {
  s.time.MinutesLeft = s.time.LogonMinutesLeft - 5;
  s.time.MinutesUsed += 5;
}

TEST(PcboardSys, ReadsTheCallerAndWritesBackOnlyTheSessionFields) {
  SessionInfo s;
  const RecordBytes sys = PcboardSys();
  const RecordBytes user = PcbUser();
  ParsePcboardSys(s, sys, kPcboardSysKind);
  ParsePcbUser(s, user, kPcboardSysKind);
  EXPECT_EQ(s.connection.ConnectRate, "14400");
  EXPECT_EQ(s.connection.PortRate, "38400");
  EXPECT_TRUE(s.terminal.LocalDisplay);
  EXPECT_FALSE(s.terminal.PrinterOn);
  EXPECT_TRUE(s.connection.ErrorCorrected);
  EXPECT_FALSE(s.terminal.ColorOn);
  EXPECT_EQ(s.terminal.GraphicsText, "N");
  EXPECT_EQ(s.drop.SysopNext, "N");
  EXPECT_EQ(s.drop.UserRecordNo, 3);
  EXPECT_EQ(s.drop.FirstName, "JO");
  EXPECT_EQ(s.drop.UserName, "JO RAY");
  EXPECT_EQ(s.time.LogonMinute, 840);
  EXPECT_EQ(s.time.LogonTime, "14:00");
  EXPECT_EQ(s.drop.DailyByteLimit, 2048 * 1024);
  // The language field keeps its trailing blank, unlike the names and the city, which come out
  // trimmed.
  EXPECT_EQ(s.drop.LanguageExt, "ENG ");
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  EXPECT_EQ(s.connection.NodeNumber, 2);
  EXPECT_EQ(s.connection.ComPort, 1);
  EXPECT_EQ(s.drop.City, "TULSA, OK");
  EXPECT_EQ(s.drop.LastDateOn, "01-28-94");
  EXPECT_EQ(s.drop.SecurityLevel, 110);
  EXPECT_EQ(s.drop.PageLength, 24);
  EXPECT_EQ(s.drop.UserComment, "LIKES HORSES                  ");

  UseFiveMinutes(s);
  RecordBytes expected_sys = sys;
  Put(expected_sys, 11, "N"); // a graphics byte other than "Y" goes back as "N"
  // The fixture holds 10 minutes used and 60 left; five minutes of play make them 15 and 55.
  PutInt(expected_sys, 54, 15);
  PutInt(expected_sys, 109, 55);
  ExpectBytes(FormatPcboardSys(s, kPcboardSysKind), expected_sys);
  // Nothing of the user record changed in the session: it goes back byte for byte.
  ExpectBytes(FormatPcbUser(s, kPcboardSysErrorLine), user);
}

TEST(PcboardSys, SysopChangesReachTheirFields) {
  SessionInfo s;
  const RecordBytes sys = PcboardSys();
  const RecordBytes user = PcbUser();
  ParsePcboardSys(s, sys, kPcboardSysKind);
  ParsePcbUser(s, user, kPcboardSysKind);
  UseFiveMinutes(s);
  s.terminal.LocalDisplay = false;
  s.terminal.CallerAlarm = true;
  s.drop.SysopNext = "X";
  s.drop.SecurityLevel = 120;
  RecordBytes expected_sys = sys;
  // Flags take two characters in this record, "-1" for true and " 0" for false, so both bytes have
  // to change together.
  Put(expected_sys, 0, " 0");
  Put(expected_sys, 6, "-1");
  Put(expected_sys, 8, "X");
  Put(expected_sys, 11, "N");
  PutInt(expected_sys, 54, 15);
  PutInt(expected_sys, 109, 55);
  ExpectBytes(FormatPcboardSys(s, kPcboardSysKind), expected_sys);
  RecordBytes expected_user = user;
  // The security level is a single byte of the user record; PCBOARD.SYS above shows no change for
  // it.
  expected_user[107] = 120;
  ExpectBytes(FormatPcbUser(s, kPcboardSysErrorLine), expected_user);
}

TEST(PcboardSys, FlagsThatReadBackAsTheyWere) {
  struct Case {
    const char* name;
    std::size_t offset;
    const char* byte;
    const char* session_text;
  };
  // A blank sysop-next and an "N" mean different session texts, and each must go back as the byte
  // it came from.
  const Case cases[] = {
      {"blank sysop-next", 8, " ", ""},
      {"sysop-next N", 8, "N", "N"},
      {"graphics Y", 11, "Y", "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBytes sys = PcboardSys();
    Put(sys, c.offset, c.byte);
    SessionInfo s;
    ParsePcboardSys(s, sys, kPcboardSysKind);
    // The offset picks the session field to check, so a case for a third offset needs its own
    // branch here.
    EXPECT_EQ(c.offset == 8 ? s.drop.SysopNext : s.terminal.GraphicsText, c.session_text);
    // The bytes are widened to int so that a failure prints numbers instead of raw characters.
    EXPECT_EQ(int{FormatPcboardSys(s, kPcboardSysKind)[c.offset]}, int{sys[c.offset]});
  }
}

TEST(PcboardSys, AShortRecordIsARunTimeError) {
  SessionInfo s;
  try {
    ParsePcboardSys(s, RecordBytes(100, ' '), kPcboardSysKind);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
    EXPECT_EQ(e.line(), kPcboardSysErrorLine);
  }
}

TEST(PcbUser, ALevelOrPageLengthBeyondOneByteStopsTheWriteBack) {
  struct Case {
    const char* name;
    int level;
    int page_length;
  };
  // Each case puts one field out of range and keeps the other valid. Cut to one byte, 256 would
  // become 0, -1 would become 255 and 300 would become 44, so the writer has to raise an error
  // instead.
  for (const Case& c :
       {Case{"level 256", 256, 24}, Case{"level -1", -1, 24}, Case{"page length 300", 110, 300}}) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    ParsePcbUser(s, PcbUser(), kPcboardSysKind);
    s.drop.SecurityLevel = c.level;
    s.drop.PageLength = c.page_length;
    try {
      FormatPcbUser(s, kPcboardSysErrorLine);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), platform::error_code::kIllegalFunctionCall);
    }
  }
  SessionInfo s;
  ParsePcbUser(s, PcbUser(), kPcboardSysKind);
  // 255 is the largest value one byte holds and must still be written.
  s.drop.SecurityLevel = 255;
  EXPECT_EQ(int{FormatPcbUser(s, kPcboardSysErrorLine)[107]}, 255);
}

TEST(PcboardDat, Line29NamesTheUserFile) {
  std::vector<std::string> lines(119, "x");
  lines[28] = "/bbs/main/USERS ";
  EXPECT_EQ(PcboardDatUsersFile(lines, kPcboardSysErrorLine), "/bbs/main/USERS");
  lines.resize(118);
  EXPECT_THROW(PcboardDatUsersFile(lines, kPcboardSysErrorLine), platform::RuntimeError);
}

TEST(ExpireDayNumber, CountsDaysFromTheEndOf1899) {
  struct Case {
    const char* date;
    int day;
  };
  // The whole days of the years come first, cut to an integer: 94 * 36525 / 100 is 34333. December
  // 31 adds the 334 days before December and 31 more, giving 34698.
  const Case cases[] = {
      {"941231", 94 * 36525 / 100 + 31 + 334},
      {"940128", 94 * 36525 / 100 + 28},
      {"000101", 1},
      {"941301", 94 * 36525 / 100 + 1}, // a month beyond December adds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ExpireDayNumber(c.date), c.day);
  }
}

TEST(UsersSys, EachVersionReadsAndWritesBackOnlyItsListedFields) {
  for (const int version : {1400, 1500}) {
    SCOPED_TRACE(version);
    const RecordBytes record = UsersSys(version);
    SessionInfo s;
    // PCBOARD.SYS and the user record come first, as the reader takes them.
    ParsePcboardSys(s, PcboardSys(), kUsersSysKind);
    ParsePcbUser(s, PcbUser(), kUsersSysKind);
    // This must follow the other two parsers: the expiry date and last date on checked below are
    // the values in the user record.
    ParseUsersSys(s, record);
    EXPECT_EQ(s.drop.UsersSysRecord.size(), version < 1500 ? 258u : 285u);
    EXPECT_EQ(s.drop.UserName, "JO RAY");
    EXPECT_EQ(s.drop.City, "TULSA, OK");
    EXPECT_EQ(s.drop.ExpertMode, "Y");
    EXPECT_EQ(s.drop.SecurityLevel, 110);
    EXPECT_EQ(s.drop.DailyDownloadBytes, 70000);
    EXPECT_EQ(s.drop.UserComment, "LIKES HORSES");
    EXPECT_EQ(s.drop.MessagesRead, 7);
    EXPECT_EQ(s.drop.MessagesLeft, -2);
    EXPECT_EQ(s.drop.ExpireDate, "941231");
    EXPECT_EQ(s.drop.LastDateOn, "01-28-94");
    // The long record does hold "SHADOW", but its alias flag is "0", so the name is not taken.
    EXPECT_EQ(s.drop.AliasName, "");

    UseFiveMinutes(s);
    s.time.SysopTimeAdjust = -10; // the sysop gave ten minutes
    RecordBytes expected = record;
    expected[39] = 1;             // updated
    Put(expected, 134, "14:05 "); // last time on: now
    PutInt(expected, 220, 10);    // elapsed + the sysop's adjustment
    // The expiry date from the user record goes out as a day number, 34698 for 941231.
    PutInt(expected, 222, 94 * 36525 / 100 + 31 + 334);
    // The fixture holds 0x00010007 here. Only the low 16 bits reach the session, so 7 goes back
    // and the high half is cleared.
    PutLong(expected, 250, 7);
    if (version >= 1500) {
      Put(expected, 259, std::string(26, ' ')); // an empty alias is 26 blanks
    }
    ExpectBytes(FormatUsersSys(s, kNow), expected);

    // PCBOARD.SYS beside USERS.SYS keeps its language field.
    RecordBytes expected_sys = PcboardSys();
    Put(expected_sys, 11, "N");
    // With USERS.SYS the minutes used come out as 5, not the 15 that the PCBOARD.SYS kind gives
    // for the same record and the same five minutes.
    PutInt(expected_sys, 54, 5);
    PutInt(expected_sys, 109, 55);
    ExpectBytes(FormatPcboardSys(s, kUsersSysKind), expected_sys);
  }
}

TEST(UsersSys, AnAliasFlagOtherThanZeroGivesTheAlias) {
  RecordBytes record = UsersSys(1500);
  // The flag is the byte just before the 26-byte alias, at the start of the long record's extra
  // part.
  Put(record, 258, "1");
  SessionInfo s;
  ParseUsersSys(s, record);
  EXPECT_EQ(s.drop.AliasName, "SHADOW");
  s.drop.AliasName = "JOEY";
  const RecordBytes written = FormatUsersSys(s, kNow);
  // The shorter name must overwrite the whole field: 4 letters and 22 blanks fill its 26 bytes,
  // leaving nothing of "SHADOW".
  EXPECT_EQ(std::string(written.begin() + 259, written.end()), "JOEY" + std::string(22, ' '));
}

TEST(UsersSys, AFileShorterThanTheFixedRecordIsARunTimeError) {
  RecordBytes record = UsersSys(1500);
  // The version word still says 1500, but 100 bytes do not even cover the 258-byte fixed part.
  record.resize(100);
  SessionInfo s;
  EXPECT_THROW(ParseUsersSys(s, record), platform::RuntimeError);
}

TEST(UsersSys, ALaterVersionWithOnlyPartOfItsRecordReadsZerosAndKeepsItsLength) {
  // Synchronet writes version 1530 with the fixed record only (258 bytes, no alias part).
  for (const std::size_t size : {kUsersSysShortSize, std::size_t{270}}) {
    SCOPED_TRACE(size);
    RecordBytes record = UsersSys(1500);
    PutInt(record, 0, 1530);
    record.resize(size);
    SessionInfo s;
    ParsePcboardSys(s, PcboardSys(), kUsersSysKind);
    ParsePcbUser(s, PcbUser(), kUsersSysKind);
    ParseUsersSys(s, record);
    EXPECT_EQ(s.drop.UserName, "JO RAY");
    EXPECT_EQ(s.drop.SecurityLevel, 110);
    EXPECT_EQ(s.drop.AliasName, "");
    const RecordBytes written = FormatUsersSys(s, kNow);
    // The length must match the file read, not the 285 bytes its version calls for. A mismatch
    // ends the test here, before the ranges below could run past a short record.
    ASSERT_EQ(written.size(), size);
    // Only the fields the door writes differ.
    EXPECT_EQ(RecordBytes(written.begin() + 40, written.begin() + 134),
              RecordBytes(record.begin() + 40, record.begin() + 134));
  }
}

} // namespace
} // namespace door
