#include "door/session/drop_pcboard.h"

#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// A record of known bytes, none of them zero, so that a field written where it should not be
// shows.
RecordBytes Pattern(std::size_t size, int seed) {
  RecordBytes r(size);
  for (std::size_t i = 0; i < size; ++i) {
    r[i] = static_cast<std::uint8_t>(0x80 + (i * 7 + static_cast<std::size_t>(seed)) % 0x7F);
  }
  return r;
}

void Put(RecordBytes &r, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    r[offset + i] = static_cast<std::uint8_t>(text[i]);
  }
}

void PutInt(RecordBytes &r, std::size_t offset, int value) {
  r[offset] = static_cast<std::uint8_t>(value & 0xFF);
  r[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void PutLong(RecordBytes &r, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    r[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Compares byte by byte and names the offsets that differ.
void ExpectBytes(const RecordBytes &written, const RecordBytes &expected) {
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(int{written[i]}, int{expected[i]}) << "offset " << i;
  }
}

RecordBytes PcboardSys() {
  RecordBytes r = Pattern(kPcbSysSize, 1);
  Put(r, 0, "-1 0-1 0"); // display, printer, page bell, alarm
  Put(r, 8, "N");        // sysop next
  Put(r, 9, "-1");       // error-corrected
  Put(r, 11, "7");       // graphics: not "Y"
  Put(r, 12, "A");       // node chat
  Put(r, 13, "38400");
  Put(r, 18, "14400");
  PutInt(r, 23, 3); // caller's record in the user file
  Put(r, 25, "JO             ");
  Put(r, 40, "SECRET      ");
  PutInt(r, 52, 840);
  PutInt(r, 54, 10);
  Put(r, 56, "14:00");
  PutInt(r, 61, 90);
  PutInt(r, 63, 2048);
  Put(r, 65, "1");
  Put(r, 80, "ENG ");
  Put(r, 84, "JO RAY                   ");
  PutInt(r, 109, 60);
  r[111] = 2;
  Put(r, 125, "1");
  return r;
}

RecordBytes PcbUser() {
  RecordBytes r = Pattern(kPcbUserSize, 3);
  Put(r, 25, "TULSA, OK               ");
  Put(r, 61, "918-555-0199 ");
  Put(r, 74, "918-555-0100 ");
  Put(r, 87, "940128");
  Put(r, 98, "Y");
  Put(r, 99, "Z");
  Put(r, 101, "940127");
  r[107] = 110;
  PutInt(r, 108, 42);
  r[110] = 24;
  PutInt(r, 111, 5);
  PutInt(r, 113, 12);
  Put(r, 123, "LIKES HORSES                  ");
  PutInt(r, 183, 20);
  Put(r, 185, "941231");
  return r;
}

void UseFiveMinutes(SessionInfo &s) {
  s.MinutesLeft = s.LogonMinutesLeft - 5;
  s.MinutesUsed += 5;
}

TEST(PcboardSys, ReadsTheCallerAndWritesBackOnlyTheSessionFields) {
  SessionInfo s;
  const RecordBytes sys = PcboardSys();
  const RecordBytes user = PcbUser();
  ParsePcboardSys(s, sys, kPcboardSys);
  ParsePcbUser(s, user, kPcboardSys);
  EXPECT_EQ(s.ConnectRate, "14400");
  EXPECT_EQ(s.PortRate, "38400");
  EXPECT_TRUE(s.LocalDisplay);
  EXPECT_FALSE(s.PrinterOn);
  EXPECT_TRUE(s.ErrorCorrected);
  EXPECT_FALSE(s.ColorOn);
  EXPECT_EQ(s.GraphicsText, "N");
  EXPECT_EQ(s.SysopNext, "N");
  EXPECT_EQ(s.UserRecordNo, 3);
  EXPECT_EQ(s.FirstName, "JO");
  EXPECT_EQ(s.UserName, "JO RAY");
  EXPECT_EQ(s.LogonMinute, 840);
  EXPECT_EQ(s.LogonTime, "14:00");
  EXPECT_EQ(s.DailyByteLimit, 2048 * 1024);
  EXPECT_EQ(s.LanguageExt, "ENG ");
  EXPECT_EQ(s.LogonMinutesLeft, 60);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.City, "TULSA, OK");
  EXPECT_EQ(s.LastDateOn, "01-28-94");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.PageLength, 24);
  EXPECT_EQ(s.UserComment, "LIKES HORSES                  ");

  UseFiveMinutes(s);
  RecordBytes expected_sys = sys;
  Put(expected_sys, 11, "N"); // a graphics byte other than "Y" goes back as "N"
  PutInt(expected_sys, 54, 15);
  PutInt(expected_sys, 109, 55);
  ExpectBytes(FormatPcboardSys(s, kPcboardSys), expected_sys);
  // Nothing of the user record changed in the session: it goes back byte for byte.
  ExpectBytes(FormatPcbUser(s, kPcboardSysCode), user);
}

TEST(PcboardSys, SysopChangesReachTheirFields) {
  SessionInfo s;
  const RecordBytes sys = PcboardSys();
  const RecordBytes user = PcbUser();
  ParsePcboardSys(s, sys, kPcboardSys);
  ParsePcbUser(s, user, kPcboardSys);
  UseFiveMinutes(s);
  s.LocalDisplay = false;
  s.CallerAlarm = true;
  s.SysopNext = "X";
  s.SecurityLevel = 120;
  RecordBytes expected_sys = sys;
  Put(expected_sys, 0, " 0");
  Put(expected_sys, 6, "-1");
  Put(expected_sys, 8, "X");
  Put(expected_sys, 11, "N");
  PutInt(expected_sys, 54, 15);
  PutInt(expected_sys, 109, 55);
  ExpectBytes(FormatPcboardSys(s, kPcboardSys), expected_sys);
  RecordBytes expected_user = user;
  expected_user[107] = 120;
  ExpectBytes(FormatPcbUser(s, kPcboardSysCode), expected_user);
}

TEST(PcboardSys, FlagsThatReadBackAsTheyWere) {
  struct Case {
    const char *name;
    std::size_t offset;
    const char *byte;
    const char *session_text;
  };
  const Case cases[] = {
      {"blank sysop-next", 8, " ", ""},
      {"sysop-next N", 8, "N", "N"},
      {"graphics Y", 11, "Y", "Y"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordBytes sys = PcboardSys();
    Put(sys, c.offset, c.byte);
    SessionInfo s;
    ParsePcboardSys(s, sys, kPcboardSys);
    EXPECT_EQ(c.offset == 8 ? s.SysopNext : s.GraphicsText, c.session_text);
    EXPECT_EQ(int{FormatPcboardSys(s, kPcboardSys)[c.offset]}, int{sys[c.offset]});
  }
}

TEST(PcboardSys, AShortRecordIsARunTimeError) {
  SessionInfo s;
  try {
    ParsePcboardSys(s, RecordBytes(100, ' '), kPcboardSys);
    FAIL() << "no error";
  } catch (const platform::RuntimeError &e) {
    EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
    EXPECT_EQ(e.line(), kPcboardSysCode);
  }
}

TEST(PcbUser, ALevelOrPageLengthBeyondOneByteStopsTheWriteBack) {
  struct Case {
    const char *name;
    int level;
    int page_length;
  };
  for (const Case &c :
       {Case{"level 256", 256, 24}, Case{"level -1", -1, 24}, Case{"page length 300", 110, 300}}) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    ParsePcbUser(s, PcbUser(), kPcboardSys);
    s.SecurityLevel = c.level;
    s.PageLength = c.page_length;
    try {
      FormatPcbUser(s, kPcboardSysCode);
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError &e) {
      EXPECT_EQ(e.code(), platform::error_code::kIllegalFunctionCall);
    }
  }
  SessionInfo s;
  ParsePcbUser(s, PcbUser(), kPcboardSys);
  s.SecurityLevel = 255;
  EXPECT_EQ(int{FormatPcbUser(s, kPcboardSysCode)[107]}, 255);
}

TEST(PcboardDat, Line29NamesTheUserFile) {
  std::vector<std::string> lines(119, "x");
  lines[28] = "/bbs/main/USERS ";
  EXPECT_EQ(PcboardDatUsersFile(lines, kPcboardSysCode), "/bbs/main/USERS");
  lines.resize(118);
  EXPECT_THROW(PcboardDatUsersFile(lines, kPcboardSysCode), platform::RuntimeError);
}

TEST(ExpireDayNumber, CountsDaysFromTheEndOf1899) {
  struct Case {
    const char *date;
    int day;
  };
  const Case cases[] = {
      {"941231", 94 * 36525 / 100 + 31 + 334},
      {"940128", 94 * 36525 / 100 + 28},
      {"000101", 1},
      {"941301", 94 * 36525 / 100 + 1}, // a month beyond December adds nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ExpireDayNumber(c.date), c.day);
  }
}

// USERS.SYS of a version: known bytes everywhere, the zero-terminated texts PCBoard writes.
RecordBytes UsersSys(int version) {
  RecordBytes r = Pattern(UsersSysSize(version), 5);
  PutInt(r, 0, version);
  r[39] = 0;
  const auto put_z = [&](std::size_t offset, std::size_t size, std::string_view text) {
    for (std::size_t i = 0; i < size; ++i) {
      r[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
  };
  put_z(40, 26, "JO RAY");
  put_z(66, 25, "TULSA, OK");
  put_z(91, 13, "SECRET");
  Put(r, 104, "918-555-0199  ");
  Put(r, 118, "918-555-0100  ");
  Put(r, 134, "13:10 ");
  r[140] = 1;
  Put(r, 141, "Z");
  PutInt(r, 145, 110);
  PutInt(r, 147, 42);
  r[149] = 24;
  PutInt(r, 150, 5);
  PutInt(r, 152, 12);
  PutLong(r, 154, 70000);
  put_z(158, 31, "LIKES HORSES");
  PutInt(r, 220, 20);
  PutInt(r, 224, 10);
  PutInt(r, 226, 4);
  PutLong(r, 228, 1000000);
  PutLong(r, 232, 2000000);
  r[236] = 0;
  PutLong(r, 250, 0x00010007); // high half set: the door keeps 16 bits and sign-extends
  PutLong(r, 254, 0xFFFFFFFE);
  if (r.size() == kUsersSysLongSize) {
    Put(r, 258, "0"); // no alias
    put_z(259, 26, "SHADOW");
  }
  return r;
}

TEST(UsersSys, EachVersionReadsAndWritesBackOnlyItsListedFields) {
  for (const int version : {1400, 1500}) {
    SCOPED_TRACE(version);
    const RecordBytes record = UsersSys(version);
    SessionInfo s;
    // PCBOARD.SYS and the user record come first, as the reader takes them.
    ParsePcboardSys(s, PcboardSys(), kUsersSys);
    ParsePcbUser(s, PcbUser(), kUsersSys);
    ParseUsersSys(s, record);
    EXPECT_EQ(s.UsersSysRecord.size(), version < 1500 ? 258u : 285u);
    EXPECT_EQ(s.UserName, "JO RAY");
    EXPECT_EQ(s.City, "TULSA, OK");
    EXPECT_EQ(s.ExpertMode, "Y");
    EXPECT_EQ(s.SecurityLevel, 110);
    EXPECT_EQ(s.DailyDownloadBytes, 70000);
    EXPECT_EQ(s.UserComment, "LIKES HORSES");
    EXPECT_EQ(s.MessagesRead, 7);
    EXPECT_EQ(s.MessagesLeft, -2);
    EXPECT_EQ(s.ExpireDate, "941231");
    EXPECT_EQ(s.LastDateOn, "01-28-94");
    EXPECT_EQ(s.AliasName, "");

    UseFiveMinutes(s);
    s.SysopTimeAdjust = -10; // the sysop gave ten minutes
    RecordBytes expected = record;
    expected[39] = 1;             // updated
    Put(expected, 134, "14:05 "); // last time on: now
    PutInt(expected, 220, 10);    // elapsed + the sysop's adjustment
    PutInt(expected, 222, 94 * 36525 / 100 + 31 + 334);
    PutLong(expected, 250, 7);
    if (version >= 1500) {
      Put(expected, 259, std::string(26, ' ')); // an empty alias is 26 blanks
    }
    ExpectBytes(FormatUsersSys(s, kNow), expected);

    // PCBOARD.SYS beside USERS.SYS keeps its language field.
    RecordBytes expected_sys = PcboardSys();
    Put(expected_sys, 11, "N");
    PutInt(expected_sys, 54, 5);
    PutInt(expected_sys, 109, 55);
    ExpectBytes(FormatPcboardSys(s, kUsersSys), expected_sys);
  }
}

TEST(UsersSys, AnAliasFlagOtherThanZeroGivesTheAlias) {
  RecordBytes record = UsersSys(1500);
  Put(record, 258, "1");
  SessionInfo s;
  ParseUsersSys(s, record);
  EXPECT_EQ(s.AliasName, "SHADOW");
  s.AliasName = "JOEY";
  const RecordBytes written = FormatUsersSys(s, kNow);
  EXPECT_EQ(std::string(written.begin() + 259, written.end()), "JOEY" + std::string(22, ' '));
}

TEST(UsersSys, AShortFileIsARunTimeError) {
  for (const std::size_t size : {std::size_t{100}, kUsersSysShortSize}) {
    SCOPED_TRACE(size);
    RecordBytes record = UsersSys(1500);
    record.resize(size);
    SessionInfo s;
    EXPECT_THROW(ParseUsersSys(s, record), platform::RuntimeError);
  }
}

} // namespace
} // namespace door
