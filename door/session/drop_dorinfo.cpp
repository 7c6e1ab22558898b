// DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS as line tables, and the one-line GTUSER.BBS.
#include "door/session/drop_dorinfo.h"

#include "door/session/drop_lines.h"
#include "door/session/drop_text.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <limits>

namespace door {

using namespace drop;

namespace {

// The date these formats do not carry.
constexpr const char* kNoLastDate = "01-01-80";

// GTUSER.BBS: the first character of the line is the security level.
int GtuserSecurityLevel(char c) {
  // The three ranges join without a gap: digits give 62 down to 53, capitals 52 down to 27, small
  // letters 26 down to 1. So "b" is 26 - 1 = 25.
  if (c >= '0' && c <= '9') {
    return 62 - (c - '0'); // "0" = 62 .. "9" = 53
  }
  if (c >= 'A' && c <= 'Z') {
    return 52 - (c - 'A'); // "A" = 52 .. "Z" = 27
  }
  if (c >= 'a' && c <= 'z') {
    return 26 - (c - 'a'); // "a" = 26 .. "z" = 1
  }
  // A character outside the three ranges ranks one above "0". An empty line does not get this far,
  // because ParseGtuser throws on it before it looks at the first character.
  return 63;
}

// Position (from 1) of the next blank at or after `start`; 0 when there is none.
std::size_t NextBlank(const std::string& text, std::size_t start) {
  // Positions count from 1 so that 0 is free to mean "none". The check also keeps `start - 1` from
  // wrapping round when `start` is 0. In "A JO" a search from 1 gives 2, and one from 3 gives 0.
  if (start < 1 || start > text.size()) {
    return 0;
  }
  const auto at = text.find(' ', start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

using S = SessionInfo;

// DORINFOx.DEF line 4: a local COM port says "local"; a local game writes COM0.
constexpr LineCodec kDorinfoComPort = {
    [](S& s, const LineAt&, const std::string& v) { TakeComPort(s, v); },
    [](const S& s, const LineAt&) {
      // LocalMode is looked at when the file is written, so the port text read from the file goes
      // back only for a session that is not local.
      return s.connection.LocalMode ? std::string("COM0") : s.connection.ComPortText;
    }};
// DORINFOx.DEF line 5: "38400 BAUD,N,8,1", the connect rate its first word.
constexpr LineCodec kBaudLine = {[](S& s, const LineAt&, const std::string& v) {
                                   // The whole line is kept beside the rate cut from it, so the
                                   // writer can return the ",N,8,1" part that the session has no
                                   // field for.
                                   s.connection.BaudLine = v;
                                   const auto blank = s.connection.BaudLine.find(' ');
                                   // A line with no blank, such as "19200", leaves ConnectRate as
                                   // it was, although BaudLine still takes the text.
                                   if (blank != std::string::npos) {
                                     s.connection.ConnectRate =
                                         s.connection.BaudLine.substr(0, blank);
                                   }
                                 },
                                 [](const S& s, const LineAt&) { return s.connection.BaudLine; }};
// DORINFOx.DEF line 8: the last name completes the caller's name.
constexpr LineCodec kLastName = {[](S& s, const LineAt&, const std::string& v) {
                                   s.drop.LastName = v;
                                   s.drop.UserName = s.drop.FirstName + " " + s.drop.LastName;
                                 },
                                 [](const S& s, const LineAt&) { return s.drop.LastName; }};
// DORINFOx.DEF line 10: any graphics mode but 0 is colour.
constexpr LineCodec kGraphicsNumber = {
    [](S& s, const LineAt&, const std::string& v) {
      // The text itself is compared, not its number: "1" turns colour on and so would "00". The
      // text is kept because ColorOn alone could not give the mode number back.
      s.terminal.GraphicsText = v;
      s.terminal.ColorOn = v != "0";
    },
    [](const S& s, const LineAt&) { return s.terminal.GraphicsText; }};

// Line 5 (the baud line) goes first: a local COM port on line 4 overrides its rate. Line 13, the
// FOSSIL line, is written only when there is one.
constexpr FormatLine kDorinfoLines[] = {
    {5, {}, &kBaudLine},
    {1, &DropImage::DropBbsName, &kTrimmedText},
    {2, &DropImage::DropSysopFirst, &kText},
    {3, &DropImage::DropSysopLast, &kText},
    {4, {}, &kDorinfoComPort},
    {6, &DropImage::RecordLocking, &kText},
    {7, &DropImage::FirstName, &kText},
    {8, {}, &kLastName},
    {9, &DropImage::City, &kText},
    {10, {}, &kGraphicsNumber},
    {11, &DropImage::SecurityLevel, &kSignedNumber}, // " 10"
    {12, {}, &kSignedMinutesLeft},
    {13, &Connection::FossilLine, &kText, true},
};
// The check runs while compiling, so a change to the rows that fails it stops the build.
static_assert(EachLineOnce(kDorinfoLines));
constexpr LineFormat kDorinfoFormat = {"DORINFO.DEF", kDorinfoLines};

// SFDOORS.DAT line 5: the connect rate, 0 for local.
constexpr LineCodec kZeroIsLocalRate = {[](S& s, const LineAt&, const std::string& v) {
                                          // A rate other than zero stays the text it was. Zero
                                          // becomes the word LOCAL, which the writer below looks
                                          // for to put "0" back.
                                          s.connection.ConnectRate = Number(v) != 0 ? v : "LOCAL";
                                        },
                                        [](const S& s, const LineAt&) {
                                          return s.connection.ConnectRate == "LOCAL"
                                                     ? std::string("0")
                                                     : s.connection.ConnectRate;
                                        }};
// SFDOORS.DAT line 10: carried as read; TRUE says the caller has ANSI.
constexpr LineCodec kCarriedAnsiWord = {
    [](S& s, const LineAt& at, const std::string& v) {
      // The word is carried apart from the flags, so what goes back does not follow later changes
      // to AnsiDetected or ColorOn. Upper lets "true" count as well. Another word leaves both
      // flags as they stood; it does not clear them.
      CarryText(s, at.format, at.line, v);
      if (Upper(v) == "TRUE") {
        s.terminal.AnsiDetected = true;
        s.terminal.ColorOn = true;
      }
    },
    [](const S& s, const LineAt& at) { return CarriedText(s, at.format, at.line); }};
// SFDOORS.DAT line 15: carried as read; the logon time in seconds since midnight, shown as H:M
// without padding (34200 is 9:30).
constexpr LineCodec kCarriedLogonSeconds = {
    [](S& s, const LineAt& at, const std::string& v) {
      // The number is carried because LogonTime drops the odd seconds and could not be turned back
      // into it.
      CarryNumber(s, at.format, at.line, v);
      const std::int32_t seconds = Number(v);
      // The remainder is taken before the division by 60: for 36060, 36060 / 3600 is 10, 36060 %
      // 3600 is 60, and 60 / 60 is 1, which gives "10:1".
      s.time.LogonTime = NumberText(seconds / 3600) + ":" + NumberText(seconds % 3600 / 60);
    },
    [](const S& s, const LineAt& at) { return CarriedNumber(s, at.format, at.line); }};
// SFDOORS.DAT line 21: TRUE or FALSE.
constexpr LineCodec kTrueFalse = {[](S& s, const LineAt& at, const std::string& v) {
                                    // The row using this codec must name a bool member. Words
                                    // other than TRUE, in whatever case, read as false and go back
                                    // as FALSE.
                                    FieldValue<bool>(s, at.field) = Upper(v) == "TRUE";
                                  },
                                  [](const S& s, const LineAt& at) {
                                    return std::string(FieldValue<bool>(s, at.field) ? "TRUE"
                                                                                     : "FALSE");
                                  }};

// A row with a member hands it to a shared codec through `at.field`. A row with {} uses a codec
// that names its own session fields or carries the line under its format and line number. Here the
// full name and the first name have lines of their own, so neither is built from the other.
constexpr FormatLine kSfdoorsLines[] = {
    {1, &DropImage::UserRecordNo, &kNumber},
    {2, &DropImage::UserName, &kText},
    {3, &DropImage::Password, &kText},
    {4, &DropImage::FirstName, &kText},
    {5, {}, &kZeroIsLocalRate},
    {6, &Connection::ComPort, &kNumber},
    {7, {}, &kMinutesLeft},
    {8, {}, &kCarriedNumber},
    {9, {}, &kCarriedText},
    {10, {}, &kCarriedAnsiWord},
    {11, &DropImage::SecurityLevel, &kNumber},
    {12, &DropImage::Uploads, &kNumber},
    {13, &DropImage::Downloads, &kNumber},
    {14, &TimeAccount::TimeAllowed, &kNumber},
    {15, {}, &kCarriedLogonSeconds},
    {16, {}, &kCarriedNumber}, // minutes of the time limit (kept as read; nothing else uses it)
    {17, {}, &kCarriedText},
    {18, {}, &kCarriedText},
    {19, {}, &kCarriedText},
    {20, {}, &kCarriedText},
    {21, &Connection::ErrorCorrected, &kTrueFalse},
    {22, {}, &kCarriedText},
    {23, {}, &kCarriedText},
    {24, &Connection::NodeNumber, &kNumber},
    {25, {}, &kCarriedNumber},
    {26, &DropImage::FilesToday, &kNumber},
    {27, &DropImage::DownloadKLimit, &kNumber},
    {28, &DropImage::DownloadKToday, &kNumber},
    {29, &DropImage::UploadKTotal, &kNumber},
    {30, &DropImage::DownloadKTotal, &kNumber},
    {31, &DropImage::HomePhone, &kText},
    {32, &DropImage::City, &kText},
    {33, &Connection::FossilLine, &kText, true},
};
static_assert(EachLineOnce(kSfdoorsLines));
// Line 33, the FOSSIL line, counts only when there is one.
constexpr LineFormat kSfdoorsFormat = {"SFDOORS.DAT", kSfdoorsLines, 33};

// TRIBBS.SYS lines are taken as written; these codecs trim what they compare.
std::string ZeroIfLocal(const std::string& rate) {
  // This undoes the word LOCAL that the two rate readers below put in place of 0. Other text
  // passes unchanged, blanks included.
  return rate == "LOCAL" ? std::string("0") : rate;
}
constexpr LineCodec kTribbsName = {[](S& s, const LineAt&, const std::string& v) {
                                     // The full name keeps its blanks, so "Jo Ray " goes back
                                     // exactly so. FirstName is the part before the first blank; a
                                     // name of one word leaves FirstName as it was.
                                     s.drop.UserName = v;
                                     const auto blank = v.find(' ');
                                     if (blank != std::string::npos) {
                                       s.drop.FirstName = v.substr(0, blank);
                                     }
                                   },
                                   [](const S& s, const LineAt&) { return s.drop.UserName; }};
constexpr LineCodec kTrimmedOnRead = {
    [](S& s, const LineAt& at, const std::string& v) {
      // Trimming happens here because the format has it turned off. The trimmed text is what is
      // stored, so " N " goes back as "N".
      FieldValue<std::string>(s, at.field) = Trim(v);
    },
    [](const S& s, const LineAt& at) { return FieldValue<std::string>(s, at.field); }};
constexpr LineCodec kTrimmedYesNo = {
    [](S& s, const LineAt& at, const std::string& v) {
      // Only a capital Y counts, with or without blanks round it; "y" reads as false.
      FieldValue<bool>(s, at.field) = Trim(v) == "Y";
    },
    [](const S& s, const LineAt& at) { return YesNo(FieldValue<bool>(s, at.field)); }};
constexpr LineCodec kTribbsConnectRate = {
    [](S& s, const LineAt&, const std::string& v) {
      // The trimmed text is only for the comparison. A rate other than 0 is stored with the blanks
      // it had.
      s.connection.ConnectRate = Trim(v) == "0" ? std::string("LOCAL") : v;
    },
    [](const S& s, const LineAt&) { return ZeroIfLocal(s.connection.ConnectRate); }};
constexpr LineCodec kTribbsPortRate = {
    [](S& s, const LineAt&, const std::string& v) {
      s.connection.PortRate = Trim(v) == "0" ? s.connection.ConnectRate : v;
    },
    [](const S& s, const LineAt&) { return ZeroIfLocal(s.connection.PortRate); }};
constexpr LineCodec kTribbsSysop = {[](S& s, const LineAt&, const std::string& v) {
                                      // The split is at the first blank, so the last name takes
                                      // the whole remainder, further blanks included. A name of
                                      // one word changes only SysopName.
                                      s.names.SysopName = Trim(v);
                                      const auto blank = s.names.SysopName.find(' ');
                                      if (blank != std::string::npos) {
                                        s.names.SysopFirstName = s.names.SysopName.substr(0, blank);
                                        s.names.SysopLastName = s.names.SysopName.substr(blank + 1);
                                      }
                                    },
                                    [](const S& s, const LineAt&) { return s.names.SysopName; }};

constexpr FormatLine kTribbsLines[] = {
    {1, &DropImage::UserRecordNo, &kNumber},
    {2, {}, &kTribbsName},
    {3, &DropImage::Password, &kText},
    {4, &DropImage::SecurityLevel, &kNumber},
    {5, &DropImage::ExpertMode, &kTrimmedOnRead},
    {6, &TerminalState::AnsiDetected, &kTrimmedYesNo}, // written as what the ANSI detection found
    {7, {}, &kMinutesLeft},
    {8, &DropImage::HomePhone, &kText},
    {9, &DropImage::City, &kText},
    {10, &DropImage::Birthday, &kText},
    {11, &Connection::NodeNumber, &kNumber},
    {12, &Connection::ComPort, &kNumber},
    {13, {}, &kTribbsConnectRate},
    {14, {}, &kTribbsPortRate},
    {15, {}, &kCarriedText},
    {16, &Connection::ErrorCorrected, &kTrimmedYesNo},
    {17, &DropImage::DropBbsName, &kText},
    {18, {}, &kTribbsSysop},
};
static_assert(EachLineOnce(kTribbsLines));
constexpr LineFormat kTribbsFormat = {"TRIBBS.SYS", kTribbsLines, 0, /*trim=*/false};

} // namespace

void ParseDorinfo(SessionInfo& s, const std::vector<std::string>& raw, std::string_view path,
                  const platform::LocalTime& now) {
  // The lines are read before the settings below because PortRate is copied from the ConnectRate
  // they give.
  ReadLines(s, kDorinfoFormat, raw);
  // DORINFO1.DEF is node 1's file: the character after "DORINFO" is the node.
  const int node = IntNumber(Mid(Right(path, 12), 8, 1));
  // In "C:\BBS\DORINFO.DEF" the last 12 characters start at the backslash, so the eighth is the
  // final "O", which is no number and gives node 1. In "DORINFO7.DEF" it is the 7. One character
  // is taken, so 9 is the highest node a name can give.
  s.connection.NodeNumber = node <= 0 ? 1 : node;
  s.terminal.LocalDisplay = true;
  // The file holds a single rate, which serves for the port too. After a local COM port this
  // copies LOCAL.
  s.connection.PortRate = s.connection.ConnectRate;
  LogonFromClock(s, now);
  s.drop.TimesOn = 1;
  s.drop.LastDateOn = kNoLastDate;
  s.connection.DropFileKind = kDorinfoDefKind;
}

std::vector<std::string> FormatDorinfo(const SessionInfo& s) {
  // The reader walks the same table, so a changed row changes both directions at once.
  return WriteLines(s, kDorinfoFormat);
}

void ParseSfdoors(SessionInfo& s, const std::vector<std::string>& raw,
                  const platform::LocalTime& now) {
  s.terminal.LocalDisplay = true;
  s.drop.LastDateOn = TodayMmDdYy(now);
  LogonFromClock(s, now);
  s.drop.TimesOn = 1;
  s.connection.DropFileKind = kSfdoorsDatKind;
  ReadLines(s, kSfdoorsFormat, raw);
}

std::vector<std::string> FormatSfdoors(const SessionInfo& s) {
  return WriteLines(s, kSfdoorsFormat);
}

void ParseGtuser(SessionInfo& s, const std::vector<std::string>& raw,
                 const platform::LocalTime& now) {
  // Only the first line counts. Trimming puts the security character at position 1, and a file
  // with no lines becomes an empty text that fails the field check below.
  const std::string text = raw.empty() ? std::string() : Trim(raw.front());
  // The blanks between the fields; the date field is searched from two past its start blank.
  std::size_t p[10] = {};
  // p[1] is the blank after the security character, and each later entry ends the next field. In
  // "b JO RAY X 19200,38400 ANSI ..." the first five are 2, 5, 9, 11 and 23.
  p[1] = NextBlank(text, 1);
  for (int i = 2; i <= 9; ++i) {
    // A 0 is passed on to the entries after it, so a line that runs out leaves p[9] at 0. The
    // extra step for p[7] keeps a date padded with one leading blank, as in "ANSI  1-28-94", from
    // ending at that blank.
    p[i] = p[i - 1] == 0 ? 0 : NextBlank(text, p[i - 1] + (i == 7 ? 2 : 1));
  }
  // p[0] is never filled and stays 0, so the search starts at p[1]. The throw comes before the
  // session is touched, so a short line changes none of its values.
  if (std::find(std::begin(p) + 1, std::end(p), std::size_t{0}) != std::end(p)) {
    throw platform::RuntimeError(platform::error_code::kIllegalFunctionCall, kGtuserErrorLine,
                                 "GTUSER.BBS line 1 has too few fields");
  }
  // The cut starts on the blank at p[a] and stops just before p[b]; Trim takes the blank off.
  const auto field = [&](int a, int b) { return Trim(Mid(text, p[a], p[b] - p[a])); };

  s.drop.SecurityLevel = GtuserSecurityLevel(text[0]);
  s.drop.FirstName = field(1, 2);
  s.drop.LastName = field(2, 3);
  // A lone ";" stands for no last name. It becomes one blank, so "JO ;" gives a UserName of "JO"
  // and two blanks.
  if (s.drop.LastName == ";") {
    s.drop.LastName = " ";
  }
  s.drop.UserName = s.drop.FirstName + " " + s.drop.LastName;
  // The field between p[3] and p[4] is passed over.
  const std::string rate = field(4, 5);
  const auto comma = rate.find(',');
  // "19200,38400" is the port rate, then the connect rate. Without a comma only ConnectRate is set
  // and PortRate keeps what it had.
  if (comma != std::string::npos) {
    s.connection.PortRate = TrimLeft(rate.substr(0, comma));
    s.connection.ConnectRate = TrimRight(rate.substr(comma + 1));
  } else {
    s.connection.ConnectRate = rate;
  }
  // This follows the split so that LOCAL anywhere in the field decides ConnectRate, whatever stood
  // after the comma.
  if (rate.find("LOCAL") != std::string::npos) {
    s.connection.ConnectRate = "LOCAL";
  }
  if (field(5, 6) == "ANSI") {
    s.terminal.ColorOn = true;
  }
  s.drop.LastDateOn = field(6, 7);
  const std::int32_t a = Number(field(7, 8));
  const std::int32_t b = Number(field(8, 9));
  // The time is the last five characters of the line, not a cut from p[9], so the line must end in
  // it.
  s.time.LogonTime = Right(text, 5);
  s.time.LogonMinute = MinuteOfHhMm(s.time.LogonTime);
  // Minutes since logon; a logon before midnight counts across it.
  int used = now.hour * 60 + now.minute - s.time.LogonMinute;
  // With a logon at 23:50 and a clock of 00:05, 5 - 1430 is -1425, and adding 1440 gives the 15
  // minutes used.
  if (used < 0) {
    used += 1440;
  }
  // Held at the 32-bit limits: the file's numbers already are, and a subtraction past them is
  // no count of minutes.
  const std::int64_t left = std::int64_t{std::min(a, b)} - used;
  s.time.LogonMinutesLeft = static_cast<int>(std::clamp<std::int64_t>(
      left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  s.terminal.LocalDisplay = true;
  s.connection.DropFileKind = kGtuserBbsKind;
}

void ParseTribbs(SessionInfo& s, const std::vector<std::string>& raw,
                 const platform::LocalTime& now) {
  // TRIBBS.SYS has no line for the logon time, so the clock can be taken after the lines without
  // losing a value from the file.
  ReadLines(s, kTribbsFormat, raw);
  s.terminal.LocalDisplay = true;
  LogonFromClock(s, now);
  s.drop.TimesOn = 1;
  s.drop.LastDateOn = kNoLastDate;
  s.connection.DropFileKind = kTribbsSysKind;
}

std::vector<std::string> FormatTribbs(const SessionInfo& s) {
  return WriteLines(s, kTribbsFormat);
}

} // namespace door
