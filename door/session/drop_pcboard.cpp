// PCBOARD.SYS, the PCBoard user record and PCBOARD.DAT read into the session record and
// written back.
#include "door/session/drop_pcboard.h"
#include "door/session/drop_pcboard_internal.h"

#include "door/session/drop_text.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <initializer_list>

namespace door {

using namespace drop;

namespace {

// Translates fixed-size binary records to and from the session through tables of byte offsets.
// Each Parse function checks the length, stores the raw bytes in the session's drop part and
// decodes the fields; its Format partner copies those stored bytes, overlays current session
// values and returns the copy, leaving the session untouched. When the kind is USERS.SYS, the
// PCBOARD.SYS and user record parsers leave out fields that ParseUsersSys supplies. The expiry
// date still comes from the user record, so ParsePcbUser has to run before FormatUsersSys can
// write a meaningful expiry day.
struct Field {
  std::size_t offset;
  std::size_t size;
};

// Every field lies inside its record.
consteval bool Fits(std::initializer_list<Field> fields, std::size_t record_size) {
  for (const Field& f : fields) {
    // A field may touch the record's end but not pass it: kAlias covers bytes 259 to 284 of 285.
    // Overlaps and gaps between fields are not checked.
    if (f.offset + f.size > record_size) {
      return false;
    }
  }
  return true;
}

// PCBOARD.SYS, record 1 of 128 bytes.
namespace sys {
constexpr Field kDisplay{0, 2}; // "-1" on, " 0" off
constexpr Field kPrinter{2, 2};
constexpr Field kPageBell{4, 2};
constexpr Field kAlarm{6, 2};
constexpr Field kSysopNext{8, 1};
constexpr Field kErrorCorrected{9, 2};
constexpr Field kGraphics{11, 1}; // "Y" colour
constexpr Field kNodeChat{12, 1};
constexpr Field kPortRate{13, 5};
constexpr Field kConnectRate{18, 5};
// A two-byte binary number read by Int, unlike the rates before it, which are digits held as text.
constexpr Field kRecordNo{23, 2};
constexpr Field kFirstName{25, 15};
constexpr Field kPassword{40, 12};
constexpr Field kLogonMinute{52, 2};
constexpr Field kMinutesUsed{54, 2};
constexpr Field kLogonTime{56, 5};
constexpr Field kTimeAllowed{61, 2};
constexpr Field kDailyKLimit{63, 2};
constexpr Field kConference{65, 1};
constexpr Field kLanguage{80, 4};
constexpr Field kUserName{84, 25};
constexpr Field kMinutesLeft{109, 2};
// The node is a raw byte, 0 to 255, while kComPort below holds a digit character that goes through
// IntNumber.
constexpr Field kNode{111, 1};
constexpr Field kComPort{125, 1};
// Only the fields listed here are checked, so a new field has to be added to the list as well.
static_assert(Fits({kDisplay,        kPrinter,     kPageBell,    kAlarm,       kSysopNext,
                    kErrorCorrected, kGraphics,    kNodeChat,    kPortRate,    kConnectRate,
                    kRecordNo,       kFirstName,   kPassword,    kLogonMinute, kMinutesUsed,
                    kLogonTime,      kTimeAllowed, kDailyKLimit, kConference,  kLanguage,
                    kUserName,       kMinutesLeft, kNode,        kComPort},
                   kPcbSysSize));
} // namespace sys

// The PCBoard user file, 400-byte records.
namespace user {
constexpr Field kCity{25, 24};
constexpr Field kDataPhone{61, 13};
constexpr Field kHomePhone{74, 13};
constexpr Field kLastDateOn{87, 6}; // YYMMDD
constexpr Field kExpertMode{98, 1};
constexpr Field kProtocol{99, 1};
constexpr Field kLastScan{101, 6};
// One byte here but two in USERS.SYS, which is why FormatPcbUser range-checks the level with
// PutByte and FormatUsersSys uses PutInt.
constexpr Field kSecurity{107, 1};
constexpr Field kTimesOn{108, 2};
constexpr Field kPageLength{110, 1};
constexpr Field kUploads{111, 2};
constexpr Field kDownloads{113, 2};
constexpr Field kComment{123, 30};
constexpr Field kElapsed{183, 2};
constexpr Field kExpire{185, 6}; // YYMMDD
static_assert(Fits({kCity, kDataPhone, kHomePhone, kLastDateOn, kExpertMode, kProtocol, kLastScan,
                    kSecurity, kTimesOn, kPageLength, kUploads, kDownloads, kComment, kElapsed,
                    kExpire},
                   kPcbUserSize));
} // namespace user

// USERS.SYS, record 1; texts are zero-terminated in their fields.
namespace users {
constexpr Field kVersion{0, 2};
constexpr Field kUpdated{39, 1};
// Name, city, password, phones and comment are each one byte longer than their counterparts in the
// PCBoard records (26 against 25 for the name), which leaves room for the terminating zero.
constexpr Field kName{40, 26};
constexpr Field kCity{66, 25};
constexpr Field kPassword{91, 13};
constexpr Field kDataPhone{104, 14};
constexpr Field kHomePhone{118, 14};
constexpr Field kLastTimeOn{134, 6};
constexpr Field kExpert{140, 1}; // 1 = on
constexpr Field kProtocol{141, 1};
constexpr Field kSecurity{145, 2};
constexpr Field kTimesOn{147, 2};
constexpr Field kPageLength{149, 1};
constexpr Field kUploads{150, 2};
constexpr Field kDownloads{152, 2};
constexpr Field kDailyBytes{154, 4};
constexpr Field kComment{158, 31};
constexpr Field kElapsed{220, 2};
constexpr Field kExpireDay{222, 2};
constexpr Field kExpiredLevel{224, 2};
constexpr Field kLastConference{226, 2};
constexpr Field kTotalDown{228, 4};
constexpr Field kTotalUp{232, 4};
constexpr Field kDelete{236, 1};
constexpr Field kMessagesRead{250, 4};
constexpr Field kMessagesLeft{254, 4};
constexpr Field kAliasFlag{258, 1}; // 285-byte record only
constexpr Field kAlias{259, 26};
static_assert(Fits({kVersion,        kUpdated,   kName,       kCity,      kPassword,
                    kDataPhone,      kHomePhone, kLastTimeOn, kExpert,    kProtocol,
                    kSecurity,       kTimesOn,   kPageLength, kUploads,   kDownloads,
                    kDailyBytes,     kComment,   kElapsed,    kExpireDay, kExpiredLevel,
                    kLastConference, kTotalDown, kTotalUp,    kDelete,    kMessagesRead,
                    kMessagesLeft},
                   kUsersSysShortSize));
// Checked apart from the others because these two lie beyond the 258-byte record; code that
// touches them needs a buffer of the long size.
static_assert(Fits({kAliasFlag, kAlias}, kUsersSysLongSize));
static_assert(kAlias.offset + kAlias.size == kUsersSysLongSize);
} // namespace users

// Returns exactly f.size characters, blanks and NULs included, so flag comparisons see both bytes.
// Nothing is bounds-checked here: the record must already have passed NeedSize or been resized.
std::string Text(const RecordBytes& r, Field f) {
  return std::string(reinterpret_cast<const char*>(r.data() + f.offset), f.size);
}

// A text field without its padding: blanks at either end, and the NUL bytes that some BBS
// programs pad with in place of blanks at its end.
std::string TrimmedText(const RecordBytes& r, Field f) {
  std::string t = Text(r, f);
  // The explicit length 2 matters: built from the bare literal, the view would stop at the NUL and
  // hold only the blank.
  const auto end = t.find_last_not_of(std::string_view(" \0", 2));
  // A field of nothing but padding becomes empty; otherwise the text is cut just after its last
  // real character, and Trim then removes leading blanks.
  t.resize(end == std::string::npos ? 0 : end + 1);
  return Trim(t);
}

// USERS.SYS texts: zero bytes read as blanks, then trimmed.
std::string ZText(const RecordBytes& r, Field f) {
  std::string t = Text(r, f);
  for (char& c : t) {
    // Unlike TrimmedText, this also turns zeros at the front or in the middle into blanks.
    c = c == '\0' ? ' ' : c;
  }
  return Trim(t);
}

int Int(const RecordBytes& r, Field f) {
  // The cast gives the word its sign: bytes FE FF make 65534, which becomes -2.
  return static_cast<std::int16_t>(r[f.offset] | r[f.offset + 1] << 8);
}

std::int32_t Long(const RecordBytes& r, Field f) {
  // Assembled unsigned, so that a top byte of 80 hex or more is not shifted into the sign bit of
  // an int. Bytes 00 00 01 00 give 65536.
  const std::uint32_t v = std::uint32_t{r[f.offset]} | std::uint32_t{r[f.offset + 1]} << 8 |
                          std::uint32_t{r[f.offset + 2]} << 16 |
                          std::uint32_t{r[f.offset + 3]} << 24;
  return static_cast<std::int32_t>(v);
}

// Blank-padded or cut to the field. A field that already reads as the text keeps its bytes as
// the BBS wrote them (its own padding, NULs included).
void PutText(RecordBytes& r, Field f, std::string_view text) {
  // The second test catches text with leading blanks, where position matters. A field holding "0 "
  // trims to the same text as " 0", yet has to be rewritten to move the digit into the second
  // byte.
  if (TrimmedText(r, f) == Trim(text) && Trim(text).size() == TrimRight(text).size()) {
    return;
  }
  for (std::size_t i = 0; i < f.size; ++i) {
    // Text longer than the field loses its tail; shorter text is filled up with blanks, not zeros.
    r[f.offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
  }
}

// The low 16 bits, little-endian.
void PutInt(RecordBytes& r, Field f, std::int64_t value) {
  // Out-of-range values wrap instead of throwing: 65537 is stored as 1. A negative one keeps its
  // two's complement form, so -2 becomes FE FF and Int reads it back as -2.
  const auto v = static_cast<std::uint16_t>(value & 0xFFFF);
  r[f.offset] = static_cast<std::uint8_t>(v & 0xFF);
  r[f.offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLong(RecordBytes& r, Field f, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    // The shift binds tighter than the mask, so each pass takes one byte, lowest first; 65536 is
    // written as 00 00 01 00, the order Long expects.
    r[f.offset + i] = static_cast<std::uint8_t>(v >> (8 * i) & 0xFF);
  }
}

// A one-byte field holds 0..255; anything else stops the write-back before it starts.
void PutByte(RecordBytes& r, Field f, std::int64_t value, const char* what, int code) {
  // Tested on the wide value before narrowing, since a cast alone would store 256 as 0. The
  // formatters work on a local copy, so the throw leaves the session's stored record as it was.
  if (value < 0 || value > 255) {
    throw platform::RuntimeError(platform::error_code::kIllegalFunctionCall, code,
                                 std::string(what) + " " + std::to_string(value) +
                                     " does not fit the user record's one-byte field");
  }
  r[f.offset] = static_cast<std::uint8_t>(value);
}

std::string FlagText(bool on) {
  // Both texts fill the two-byte field. The leading blank of " 0" makes PutText write it every
  // time, whatever the field held.
  return on ? "-1" : " 0";
}

void NeedSize(const RecordBytes& r, std::size_t size, const char* what, int code) {
  // Longer records pass, and the callers use only the leading bytes. This has to come before any
  // field access, because vector indexing does not check its range.
  if (r.size() < size) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, code,
                                 std::string(what) + " is " + std::to_string(r.size()) +
                                     " bytes, shorter than its " + std::to_string(size) +
                                     "-byte record");
  }
}

} // namespace

void ParsePcboardSys(SessionInfo& s, const RecordBytes& record, int kind) {
  NeedSize(record, kPcbSysSize, "PCBOARD.SYS",
           kind == kUsersSysKind ? kUsersSysErrorLine : kPcboardSysErrorLine);
  s.drop.PcbSysRecord.assign(record.begin(), record.begin() + kPcbSysSize);
  // A reference to the stored copy, so the fields are decoded from the same bytes that
  // FormatPcboardSys later starts from.
  const RecordBytes& r = s.drop.PcbSysRecord;
  const bool own = kind == kPcboardSysKind; // the fields USERS.SYS gives instead
  s.connection.ConnectRate = Upper(TrimmedText(r, sys::kConnectRate));
  s.connection.PortRate = TrimmedText(r, sys::kPortRate);
  // Only the exact bytes "-1" mean on; " 0", blanks and anything else mean off.
  s.terminal.LocalDisplay = Text(r, sys::kDisplay) == "-1";
  s.terminal.PrinterOn = Text(r, sys::kPrinter) == "-1";
  s.terminal.PageBell = Text(r, sys::kPageBell) == "-1";
  s.terminal.CallerAlarm = Text(r, sys::kAlarm) == "-1";
  s.drop.SysopNext = TrimmedText(r, sys::kSysopNext);
  s.connection.ErrorCorrected = Text(r, sys::kErrorCorrected) == "-1";
  s.terminal.ColorOn = Text(r, sys::kGraphics) == "Y";
  // FormatPcboardSys writes this text, not ColorOn, so a change to the flag alone does not reach
  // the record. Any value but Y is stored as N.
  s.terminal.GraphicsText = s.terminal.ColorOn ? "Y" : "N";
  s.drop.NodeChat = Text(r, sys::kNodeChat);
  s.drop.UserRecordNo = Int(r, sys::kRecordNo);
  s.drop.FirstName = TrimmedText(r, sys::kFirstName);
  if (own) {
    s.drop.Password = TrimmedText(r, sys::kPassword);
  }
  s.time.LogonMinute = Int(r, sys::kLogonMinute);
  if (own) {
    s.time.MinutesUsed = Int(r, sys::kMinutesUsed);
  }
  s.time.LogonTime = Text(r, sys::kLogonTime);
  s.time.TimeAllowed = Int(r, sys::kTimeAllowed);
  // Kilobytes on file, bytes in the session: 100 becomes 102400. Even the largest word, 32767,
  // gives 33553408, which fits an int.
  s.drop.DailyByteLimit = Int(r, sys::kDailyKLimit) * 1024;
  s.drop.ConfNumber = Text(r, sys::kConference);
  if (own) {
    s.drop.LanguageExt = Text(r, sys::kLanguage);
    s.drop.UserName = TrimmedText(r, sys::kUserName);
  }
  // Kept as the figure at logon; the writer puts the separate MinutesLeft into the same two bytes.
  s.time.LogonMinutesLeft = Int(r, sys::kMinutesLeft);
  s.connection.NodeNumber = r[sys::kNode.offset];
  s.connection.ComPort = IntNumber(Text(r, sys::kComPort));
}

RecordBytes FormatPcboardSys(const SessionInfo& s, int kind) {
  RecordBytes r = s.drop.PcbSysRecord;
  // A record that was never read is empty and becomes 128 blanks here; one that was read already
  // has this size.
  r.resize(kPcbSysSize, ' ');
  PutText(r, sys::kDisplay, FlagText(s.terminal.LocalDisplay));
  PutText(r, sys::kPrinter, FlagText(s.terminal.PrinterOn));
  PutText(r, sys::kPageBell, FlagText(s.terminal.PageBell));
  PutText(r, sys::kAlarm, FlagText(s.terminal.CallerAlarm));
  PutText(r, sys::kSysopNext, s.drop.SysopNext);
  PutText(r, sys::kGraphics, s.terminal.GraphicsText);
  PutText(r, sys::kNodeChat, s.drop.NodeChat);
  PutInt(r, sys::kMinutesUsed, s.time.MinutesUsed);
  // Integer division drops a part kilobyte, so 1500 bytes are written as 1.
  PutInt(r, sys::kDailyKLimit, s.drop.DailyByteLimit / 1024);
  // With USERS.SYS the language was not taken from this record, so its four bytes stay as the BBS
  // wrote them.
  if (kind == kPcboardSysKind) {
    PutText(r, sys::kLanguage, Trim(s.drop.LanguageExt));
  }
  PutInt(r, sys::kMinutesLeft, s.time.MinutesLeft);
  return r;
}

std::string PcboardDatUsersFile(const std::vector<std::string>& lines, int code) {
  if (lines.size() < 119) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, code,
                                 "PCBOARD.DAT has " + std::to_string(lines.size()) +
                                     " lines; it needs at least 119");
  }
  return Trim(lines[28]);
}

void ParsePcbUser(SessionInfo& s, const RecordBytes& record, int kind) {
  NeedSize(record, kPcbUserSize, "the PCBoard user record",
           kind == kUsersSysKind ? kUsersSysErrorLine : kPcboardSysErrorLine);
  s.drop.PcbUserRecord.assign(record.begin(), record.begin() + kPcbUserSize);
  const RecordBytes& r = s.drop.PcbUserRecord;
  // YYMMDD on file, MM-DD-YY in the session.
  const std::string last_on = TrimmedText(r, user::kLastDateOn);
  // Mid counts from 1, so "930415" gives "04", "15" and "93", joined as "04-15-93".
  s.drop.LastDateOn = Mid(last_on, 3, 2) + "-" + Mid(last_on, 5, 2) + "-" + Mid(last_on, 1, 2);
  s.drop.LastScanDate = Text(r, user::kLastScan);
  // Stays YYMMDD, the form ExpireDayNumber takes apart. It is read for both kinds because
  // ParseUsersSys does not set it.
  s.drop.ExpireDate = Text(r, user::kExpire);
  if (kind != kPcboardSysKind) {
    return; // USERS.SYS gives the rest
  }
  s.drop.City = TrimmedText(r, user::kCity);
  s.drop.DataPhone = TrimmedText(r, user::kDataPhone);
  s.drop.HomePhone = TrimmedText(r, user::kHomePhone);
  s.drop.ExpertMode = Text(r, user::kExpertMode);
  s.drop.Protocol = Text(r, user::kProtocol);
  // An unsigned byte, so levels above 127 stay positive, and what is read here fits PutByte again.
  s.drop.SecurityLevel = r[user::kSecurity.offset];
  s.drop.TimesOn = Int(r, user::kTimesOn);
  s.drop.PageLength = r[user::kPageLength.offset];
  s.drop.Uploads = Int(r, user::kUploads);
  s.drop.Downloads = Int(r, user::kDownloads);
  s.drop.UserComment = Text(r, user::kComment);
  s.time.ElapsedToday = Int(r, user::kElapsed);
}

RecordBytes FormatPcbUser(const SessionInfo& s, int code) {
  RecordBytes r = s.drop.PcbUserRecord;
  r.resize(kPcbUserSize, ' ');
  PutText(r, user::kCity, s.drop.City);
  PutText(r, user::kDataPhone, s.drop.DataPhone);
  PutText(r, user::kHomePhone, s.drop.HomePhone);
  const std::string& d = s.drop.LastDateOn; // MM-DD-YY back to YYMMDD
  // Reverses the reader's reordering: "04-15-93" gives "93", "04" and "15", written as "930415".
  PutText(r, user::kLastDateOn, Right(d, 2) + Left(d, 2) + Mid(d, 4, 2));
  PutText(r, user::kExpertMode, s.drop.ExpertMode);
  PutText(r, user::kProtocol, s.drop.Protocol);
  PutText(r, user::kLastScan, s.drop.LastScanDate);
  PutByte(r, user::kSecurity, s.drop.SecurityLevel, "security level", code);
  PutInt(r, user::kTimesOn, s.drop.TimesOn);
  PutByte(r, user::kPageLength, s.drop.PageLength, "page length", code);
  PutInt(r, user::kUploads, s.drop.Uploads);
  PutInt(r, user::kDownloads, s.drop.Downloads);
  PutText(r, user::kComment, s.drop.UserComment);
  PutText(r, user::kExpire, s.drop.ExpireDate);
  return r;
}

std::size_t UsersSysSize(int version) {
  return version >= kUsersSysLongVersion ? kUsersSysLongSize : kUsersSysShortSize;
}

void ParseUsersSys(SessionInfo& s, const RecordBytes& record) {
  // Only the short size can be demanded at this point, because the version word that selects the
  // long one is inside the record.
  NeedSize(record, kUsersSysShortSize, "USERS.SYS", kUsersSysErrorLine);
  s.drop.UsersSysVersion = Int(record, users::kVersion);
  const std::size_t size = UsersSysSize(s.drop.UsersSysVersion);
  // Some BBS programs (Synchronet) write a later version with only the fixed record: the bytes
  // that are there are read, the rest count as zeros, and the write-back keeps the length.
  const std::size_t read = std::min(record.size(), size);
  s.drop.UsersSysRecord.assign(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(read));
  // A copy, not a reference: the zero padding below lets the alias fields be read, but must not
  // lengthen the stored record, whose size decides how much is written back.
  RecordBytes r = s.drop.UsersSysRecord;
  r.resize(size, 0);
  s.drop.UserName = ZText(r, users::kName);
  s.drop.City = ZText(r, users::kCity);
  s.drop.Password = ZText(r, users::kPassword);
  s.drop.DataPhone = TrimmedText(r, users::kDataPhone);
  s.drop.HomePhone = TrimmedText(r, users::kHomePhone);
  s.drop.LastTimeOn = Text(r, users::kLastTimeOn);
  // The byte is a binary 1, not a character; the session holds the Y or N letter that the PCBoard
  // user record uses.
  s.drop.ExpertMode = r[users::kExpert.offset] == 1 ? "Y" : "N";
  s.drop.Protocol = TrimmedText(r, users::kProtocol);
  s.drop.SecurityLevel = Int(r, users::kSecurity);
  s.drop.TimesOn = Int(r, users::kTimesOn);
  s.drop.PageLength = r[users::kPageLength.offset];
  s.drop.Uploads = Int(r, users::kUploads);
  s.drop.Downloads = Int(r, users::kDownloads);
  s.drop.DailyDownloadBytes = Long(r, users::kDailyBytes);
  s.drop.UserComment = ZText(r, users::kComment);
  s.time.ElapsedToday = Int(r, users::kElapsed);
  s.drop.ExpiredLevel = Int(r, users::kExpiredLevel);
  s.drop.LastConference = Int(r, users::kLastConference);
  s.drop.TotalDownloadBytes = Long(r, users::kTotalDown);
  s.drop.TotalUploadBytes = Long(r, users::kTotalUp);
  s.drop.DeleteFlag = r[users::kDelete.offset];
  s.drop.MessagesRead = static_cast<std::int16_t>(Long(r, users::kMessagesRead) & 0xFFFF);
  s.drop.MessagesLeft = static_cast<std::int16_t>(Long(r, users::kMessagesLeft) & 0xFFFF);
  if (size == kUsersSysLongSize) {
    // The character '0' marks no alias. In a long-version record that arrived with 258 bytes, the
    // flag is a padded zero byte, so the padded alias is read and comes out empty.
    s.drop.AliasName = r[users::kAliasFlag.offset] != '0' ? ZText(r, users::kAlias) : std::string();
  }
}

RecordBytes FormatUsersSys(const SessionInfo& s, const platform::LocalTime& now) {
  RecordBytes r = s.drop.UsersSysRecord;
  const std::size_t size = UsersSysSize(s.drop.UsersSysVersion);
  // Written back at the length it was read (a record never read is written whole).
  const std::size_t read = r.size() >= kUsersSysShortSize ? std::min(r.size(), size) : size;
  // The old size is evaluated before resize runs, so a record that was read is padded with zeros
  // and one never read starts as blanks.
  r.resize(size, r.size() >= kUsersSysShortSize ? 0 : ' ');
  r[users::kUpdated.offset] = 1;
  PutText(r, users::kLastTimeOn, ClockHhMm(now) + " ");
  PutText(r, users::kProtocol, s.drop.Protocol);
  PutInt(r, users::kSecurity, s.drop.SecurityLevel);
  PutByte(r, users::kPageLength, s.drop.PageLength, "page length", kUsersSysErrorLine);
  PutInt(r, users::kUploads, s.drop.Uploads);
  PutInt(r, users::kDownloads, s.drop.Downloads);
  PutLong(r, users::kDailyBytes, s.drop.DailyDownloadBytes);
  // The adjustment goes into the written number only and the session keeps both parts, so
  // formatting twice does not add it twice.
  PutInt(r, users::kElapsed, s.time.ElapsedToday + s.time.SysopTimeAdjust);
  // Years from 90 up give day numbers above 32767, which still fit the two bytes as an unsigned
  // word: 34073 is stored as 19 85 hex.
  PutInt(r, users::kExpireDay, ExpireDayNumber(s.drop.ExpireDate));
  PutInt(r, users::kLastConference, s.drop.LastConference);
  PutLong(r, users::kTotalDown, s.drop.TotalDownloadBytes);
  PutLong(r, users::kTotalUp, s.drop.TotalUploadBytes);
  PutByte(r, users::kDelete, s.drop.DeleteFlag, "delete flag", kUsersSysErrorLine);
  PutLong(r, users::kMessagesRead, s.drop.MessagesRead);
  PutLong(r, users::kMessagesLeft, s.drop.MessagesLeft);
  // Shorter records have no alias bytes, and PutText would write past their end. The test sees the
  // widened size, not the length that was read.
  if (r.size() == kUsersSysLongSize) {
    PutText(r, users::kAlias, s.drop.AliasName);
  }
  // Restores the length the BBS supplied; an alias written into padding is cut off again here.
  r.resize(read);
  return r;
}

int ExpireDayNumber(std::string_view yymmdd) {
  // Days of the months before each month in a common year.
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int yy = IntNumber(Mid(yymmdd, 1, 2));
  const int mm = IntNumber(Mid(yymmdd, 3, 2));
  const int dd = IntNumber(Mid(yymmdd, 5, 2));
  // Multiplying before dividing keeps 365.25 days a year in whole numbers. For "930415", 93 years
  // give 33968, April adds 90 and the day 15, in all 34073. A month outside 1 to 12 adds nothing,
  // which also keeps the table index in range.
  return yy * 36525 / 100 + dd + (mm >= 1 && mm <= 12 ? kDaysBefore[mm - 1] : 0);
}

} // namespace door
