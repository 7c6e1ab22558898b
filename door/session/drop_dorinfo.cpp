// DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS and TRIBBS.SYS read into the session record and
// written back.
#include "door/session/drop_dorinfo.h"

#include "door/session/drop_text.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <limits>

namespace door {

using namespace drop;

namespace {

constexpr std::size_t kDorinfoLines = 13;
constexpr std::size_t kSfdoorsLines = 33;
constexpr std::size_t kTribbsLines = 18;

constexpr std::string_view kSfdoors = "SFDOORS.DAT";
constexpr std::string_view kTribbs = "TRIBBS.SYS";

// The date these formats do not carry.
constexpr const char* kNoLastDate = "01-01-80";

// GTUSER.BBS: the first character of the line is the security level.
int GtuserSecurityLevel(char c) {
  if (c >= '0' && c <= '9') {
    return 62 - (c - '0'); // "0" = 62 .. "9" = 53
  }
  if (c >= 'A' && c <= 'Z') {
    return 52 - (c - 'A'); // "A" = 52 .. "Z" = 27
  }
  if (c >= 'a' && c <= 'z') {
    return 26 - (c - 'a'); // "a" = 26 .. "z" = 1
  }
  return 63;
}

// Position (from 1) of the next blank at or after `start`; 0 when there is none.
std::size_t NextBlank(const std::string& text, std::size_t start) {
  if (start < 1 || start > text.size()) {
    return 0;
  }
  const auto at = text.find(' ', start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

} // namespace

void ParseDorinfo(SessionInfo& s, const std::vector<std::string>& raw, std::string_view path,
                  const platform::LocalTime& now) {
  const DropLines line(raw, kDorinfoLines);
  // Line 5 ("38400 BAUD,N,8,1") goes first: a local COM port on line 4 overrides its rate.
  if (line.Has(5)) {
    s.BaudLine = line[5];
    const auto blank = s.BaudLine.find(' ');
    if (blank != std::string::npos) {
      s.ConnectRate = s.BaudLine.substr(0, blank);
    }
  }
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    switch (n) {
    case 1:
      s.DropBbsName = v;
      break;
    case 2:
      s.DropSysopFirst = v;
      break;
    case 3:
      s.DropSysopLast = v;
      break;
    case 4:
      s.ComPortText = v;
      s.ComPort = ComPortOf(v);
      if (s.ComPort < 1 || s.ComPort > 15) {
        s.ComPort = 0;
        s.ConnectRate = "LOCAL";
      }
      break;
    case 6:
      s.RecordLocking = v;
      break;
    case 7:
      s.FirstName = v;
      break;
    case 8:
      s.LastName = v;
      s.UserName = s.FirstName + " " + s.LastName;
      break;
    case 9:
      s.City = v;
      break;
    case 10:
      s.GraphicsText = v;
      s.ColorOn = v != "0";
      break;
    case 11:
      s.SecurityLevel = Number(v);
      break;
    case 12:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 13:
      s.FossilLine = v;
      break;
    default:
      break;
    }
  }
  // DORINFO1.DEF is node 1's file: the character after "DORINFO" is the node.
  const int node = IntNumber(Mid(Right(path, 12), 8, 1));
  s.NodeNumber = node <= 0 ? 1 : node;
  s.LocalDisplay = true;
  s.PortRate = s.ConnectRate;
  LogonFromClock(s, now);
  s.TimesOn = 1;
  s.LastDateOn = kNoLastDate;
  s.DropFileKind = kDorinfoDef;
}

std::vector<std::string> FormatDorinfo(const SessionInfo& s) {
  std::vector<std::string> out = {
      Trim(s.DropBbsName),                  // 1
      s.DropSysopFirst,                     // 2
      s.DropSysopLast,                      // 3
      s.LocalMode ? "COM0" : s.ComPortText, // 4
      s.BaudLine,                           // 5
      s.RecordLocking,                      // 6
      s.FirstName,                          // 7
      s.LastName,                           // 8
      s.City,                               // 9
      s.GraphicsText,                       // 10
      SignedNumberText(s.SecurityLevel),    // 11 " 10"
      SignedNumberText(s.MinutesLeft),      // 12
  };
  if (!s.FossilLine.empty()) {
    out.push_back(s.FossilLine); // 13
  }
  return out;
}

void ParseSfdoors(SessionInfo& s, const std::vector<std::string>& raw,
                  const platform::LocalTime& now) {
  s.LocalDisplay = true;
  s.LastDateOn = TodayMmDdYy(now);
  LogonFromClock(s, now);
  s.TimesOn = 1;
  s.DropFileKind = kSfdoorsDat;
  const DropLines line(raw, kSfdoorsLines);
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    const int ln = static_cast<int>(n);
    switch (n) {
    case 1:
      s.UserRecordNo = IntNumber(v);
      break;
    case 2:
      s.UserName = v;
      break;
    case 3:
      s.Password = v;
      break;
    case 4:
      s.FirstName = v;
      break;
    case 5:
      s.ConnectRate = Number(v) != 0 ? v : "LOCAL";
      break;
    case 6:
      s.ComPort = IntNumber(v);
      break;
    case 7:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 8:
    case 16: // minutes of the time limit (kept as read; nothing else uses it)
    case 25:
      CarryNumber(s, kSfdoors, ln, v);
      break;
    case 10:
      CarryText(s, kSfdoors, ln, v);
      if (Upper(v) == "TRUE") {
        s.AnsiDetected = true;
        s.ColorOn = true;
      }
      break;
    case 11:
      s.SecurityLevel = Number(v);
      break;
    case 12:
      s.Uploads = Number(v);
      break;
    case 13:
      s.Downloads = Number(v);
      break;
    case 14:
      s.TimeAllowed = IntNumber(v);
      break;
    case 15: {
      // Logon time in seconds since midnight, shown as H:M without padding (34200 is 9:30).
      CarryNumber(s, kSfdoors, ln, v);
      const std::int32_t seconds = Number(v);
      s.LogonTime = NumberText(seconds / 3600) + ":" + NumberText(seconds % 3600 / 60);
      break;
    }
    case 21:
      s.ErrorCorrected = Upper(v) == "TRUE";
      break;
    case 24:
      s.NodeNumber = IntNumber(v);
      break;
    case 26:
      s.FilesToday = Number(v);
      break;
    case 27:
      s.DownloadKLimit = Number(v);
      break;
    case 28:
      s.DownloadKToday = Number(v);
      break;
    case 29:
      s.UploadKTotal = Number(v);
      break;
    case 30:
      s.DownloadKTotal = Number(v);
      break;
    case 31:
      s.HomePhone = v;
      break;
    case 32:
      s.City = v;
      break;
    case 33:
      if (!v.empty()) {
        s.FossilLine = v;
      }
      break;
    default:
      CarryText(s, kSfdoors, ln, v);
      break; // 9, 17-20, 22, 23
    }
  }
}

std::vector<std::string> FormatSfdoors(const SessionInfo& s) {
  const auto text = [&](int n) { return CarriedText(s, kSfdoors, n); };
  const auto number = [&](int n) { return CarriedNumber(s, kSfdoors, n); };
  std::vector<std::string> out = {
      NumberText(s.UserRecordNo),                     // 1
      s.UserName,                                     // 2
      s.Password,                                     // 3
      s.FirstName,                                    // 4
      s.ConnectRate == "LOCAL" ? "0" : s.ConnectRate, // 5
      NumberText(s.ComPort),                          // 6
      NumberText(s.MinutesLeft),                      // 7
      number(8),                                      // 8
      text(9),                                        // 9
      text(10),                                       // 10
      NumberText(s.SecurityLevel),                    // 11
      NumberText(s.Uploads),                          // 12
      NumberText(s.Downloads),                        // 13
      NumberText(s.TimeAllowed),                      // 14
      number(15),                                     // 15
      number(16),                                     // 16
      text(17),                                       // 17
      text(18),                                       // 18
      text(19),                                       // 19
      text(20),                                       // 20
      s.ErrorCorrected ? "TRUE" : "FALSE",            // 21
      text(22),                                       // 22
      text(23),                                       // 23
      NumberText(s.NodeNumber),                       // 24
      number(25),                                     // 25
      NumberText(s.FilesToday),                       // 26
      NumberText(s.DownloadKLimit),                   // 27
      NumberText(s.DownloadKToday),                   // 28
      NumberText(s.UploadKTotal),                     // 29
      NumberText(s.DownloadKTotal),                   // 30
      s.HomePhone,                                    // 31
      s.City,                                         // 32
  };
  if (!s.FossilLine.empty()) {
    out.push_back(s.FossilLine); // 33
  }
  return out;
}

void ParseGtuser(SessionInfo& s, const std::vector<std::string>& raw,
                 const platform::LocalTime& now) {
  const std::string text = raw.empty() ? std::string() : Trim(raw.front());
  // The blanks between the fields; the date field is searched from two past its start blank.
  std::size_t p[10] = {};
  p[1] = NextBlank(text, 1);
  for (int i = 2; i <= 9; ++i) {
    p[i] = p[i - 1] == 0 ? 0 : NextBlank(text, p[i - 1] + (i == 7 ? 2 : 1));
  }
  if (std::find(std::begin(p) + 1, std::end(p), std::size_t{0}) != std::end(p)) {
    throw platform::RuntimeError(platform::error_code::kIllegalFunctionCall, kGtuserCode,
                                 "GTUSER.BBS line 1 has too few fields");
  }
  const auto field = [&](int a, int b) { return Trim(Mid(text, p[a], p[b] - p[a])); };

  s.SecurityLevel = GtuserSecurityLevel(text[0]);
  s.FirstName = field(1, 2);
  s.LastName = field(2, 3);
  if (s.LastName == ";") {
    s.LastName = " ";
  }
  s.UserName = s.FirstName + " " + s.LastName;
  const std::string rate = field(4, 5);
  const auto comma = rate.find(',');
  if (comma != std::string::npos) {
    s.PortRate = TrimLeft(rate.substr(0, comma));
    s.ConnectRate = TrimRight(rate.substr(comma + 1));
  } else {
    s.ConnectRate = rate;
  }
  if (rate.find("LOCAL") != std::string::npos) {
    s.ConnectRate = "LOCAL";
  }
  if (field(5, 6) == "ANSI") {
    s.ColorOn = true;
  }
  s.LastDateOn = field(6, 7);
  const std::int32_t a = Number(field(7, 8));
  const std::int32_t b = Number(field(8, 9));
  s.LogonTime = Right(text, 5);
  s.LogonMinute = MinuteOfHhMm(s.LogonTime);
  // Minutes since logon; a logon before midnight counts across it.
  int used = now.hour * 60 + now.minute - s.LogonMinute;
  if (used < 0) {
    used += 1440;
  }
  // Held at the 32-bit limits: the file's numbers already are, and a subtraction past them is
  // no count of minutes.
  const std::int64_t left = std::int64_t{std::min(a, b)} - used;
  s.LogonMinutesLeft = static_cast<int>(std::clamp<std::int64_t>(
      left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  s.LocalDisplay = true;
  s.DropFileKind = kGtuserBbs;
}

void ParseTribbs(SessionInfo& s, const std::vector<std::string>& raw,
                 const platform::LocalTime& now) {
  // TRIBBS.SYS lines are taken as written; only the lines marked trim are trimmed.
  const DropLines line(raw, kTribbsLines, /*trim=*/false);
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    switch (n) {
    case 1:
      s.UserRecordNo = IntNumber(v);
      break;
    case 2: {
      s.UserName = v;
      const auto blank = v.find(' ');
      if (blank != std::string::npos) {
        s.FirstName = v.substr(0, blank);
      }
      break;
    }
    case 3:
      s.Password = v;
      break;
    case 4:
      s.SecurityLevel = Number(v);
      break;
    case 5:
      s.ExpertMode = Trim(v);
      break;
    case 6:
      s.AnsiDetected = Trim(v) == "Y";
      break;
    case 7:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 8:
      s.HomePhone = v;
      break;
    case 9:
      s.City = v;
      break;
    case 10:
      s.Birthday = v;
      break;
    case 11:
      s.NodeNumber = IntNumber(v);
      break;
    case 12:
      s.ComPort = IntNumber(v);
      break;
    case 13:
      s.ConnectRate = Trim(v) == "0" ? std::string("LOCAL") : v;
      break;
    case 14:
      s.PortRate = Trim(v) == "0" ? s.ConnectRate : v;
      break;
    case 15:
      CarryText(s, kTribbs, 15, v);
      break;
    case 16:
      s.ErrorCorrected = Trim(v) == "Y";
      break;
    case 17:
      s.DropBbsName = v;
      break;
    case 18: {
      s.SysopName = Trim(v);
      const auto blank = s.SysopName.find(' ');
      if (blank != std::string::npos) {
        s.SysopFirstName = s.SysopName.substr(0, blank);
        s.SysopLastName = s.SysopName.substr(blank + 1);
      }
      break;
    }
    default:
      break;
    }
  }
  s.LocalDisplay = true;
  LogonFromClock(s, now);
  s.TimesOn = 1;
  s.LastDateOn = kNoLastDate;
  s.DropFileKind = kTribbsSys;
}

std::vector<std::string> FormatTribbs(const SessionInfo& s) {
  const auto zero_if_local = [](const std::string& rate) {
    return rate == "LOCAL" ? std::string("0") : rate;
  };
  return {
      NumberText(s.UserRecordNo),   // 1
      s.UserName,                   // 2
      s.Password,                   // 3
      NumberText(s.SecurityLevel),  // 4
      s.ExpertMode,                 // 5
      YesNo(s.AnsiDetected),        // 6 what the ANSI detection found
      NumberText(s.MinutesLeft),    // 7
      s.HomePhone,                  // 8
      s.City,                       // 9
      s.Birthday,                   // 10
      NumberText(s.NodeNumber),     // 11
      NumberText(s.ComPort),        // 12
      zero_if_local(s.ConnectRate), // 13
      zero_if_local(s.PortRate),    // 14
      CarriedText(s, kTribbs, 15),  // 15
      YesNo(s.ErrorCorrected),      // 16
      s.DropBbsName,                // 17
      s.SysopName,                  // 18
  };
}

} // namespace door
