// DOOR.SYS, USERINFO.DAT and CALLINFO.BBS read into the session record and written back.
#include "door/session/drop_doorsys.h"

#include "door/session/drop_text.h"

namespace door {

using namespace drop;

namespace {

constexpr std::size_t kDoorSysLines = 52;
constexpr std::size_t kUserinfoLines = 19;
constexpr std::size_t kCallinfoLines = 36;

constexpr std::string_view kUserinfo = "USERINFO.DAT";
constexpr std::string_view kCallinfo = "CALLINFO.BBS";

// A COM port outside 1..15 (COM0: and the like) is the BBS's way of saying "local".
void TakeComPort(SessionInfo& s, const std::string& text) {
  s.ComPortText = text;
  s.ComPort = ComPortOf(text);
  if (s.ComPort <= 0 || s.ComPort > 15) {
    s.ComPort = 0;
    s.ConnectRate = "LOCAL";
  }
}

// Dates come as MM-DD-YY or MM/DD/YY (or with four-digit years); the session holds them with
// dashes. A text without the date's separators is kept as read: rebuilt, it would grow with
// every write-back ("110" would go back as "11--10", then "11--1-10").
std::string DashedDate(const std::string& text) {
  const auto separator = [&](std::size_t at) { return text[at] == '-' || text[at] == '/'; };
  if (text.size() < 8 || !separator(2) || !separator(5)) {
    return text;
  }
  return Mid(text, 1, 2) + "-" + Mid(text, 4, 2) + "-" + Right(text, 2);
}

void TakeLogonTime(SessionInfo& s, std::string hhmm) {
  s.LogonTime = std::move(hhmm);
  s.LogonMinute = MinuteOfHhMm(s.LogonTime);
}

// CALLINFO.BBS line 2: the BBS's rate codes.
struct RateCode {
  const char* code;
  const char* rate;
};
constexpr RateCode kRateCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

} // namespace

// One case per line of the file, in the file's order. NOLINTNEXTLINE(readability-function-size)
void ParseDoorSys(SessionInfo& s, const std::vector<std::string>& raw,
                  const platform::LocalTime& now) {
  const DropLines line(raw, kDoorSysLines);
  // Line 2 (connect rate) goes first: a local COM port on line 1 overrides it.
  if (line.Has(2)) {
    s.BaudText = line[2];
    s.ConnectRate = line[2];
  }
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    switch (n) {
    case 1:
      TakeComPort(s, v);
      break;
    case 3:
      s.DataBits = IntNumber(v);
      break;
    case 4:
      s.NodeNumber = IntNumber(v);
      break;
    case 5:
      s.PortRate = v;
      break;
    case 6:
      s.LocalDisplay = v == "Y";
      break;
    case 7:
      s.PrinterOn = v == "Y";
      break;
    case 8:
      s.PageBell = v == "Y";
      break;
    case 9:
      s.CallerAlarm = v == "Y";
      break;
    case 10:
      s.UserName = v;
      break;
    case 11:
      s.City = v;
      break;
    case 12:
      s.HomePhone = v;
      break;
    case 13:
      s.DataPhone = v;
      break;
    case 14:
      s.Password = v;
      break;
    case 15:
      s.SecurityLevel = Number(v);
      break;
    case 16:
      s.TimesOn = IntNumber(v);
      break;
    case 17:
      s.LastDateOn = DashedDate(v);
      break;
    case 18:
      s.SecondsLeftText = v;
      break;
    case 19:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 20:
      s.GraphicsText = Upper(v);
      s.ColorOn = s.GraphicsText == "GR" || s.GraphicsText == "RIP";
      break;
    case 21:
      s.PageLength = IntNumber(v);
      break;
    case 22:
      s.ExpertMode = v;
      break;
    case 23:
      s.ConfsRegistered = v;
      break;
    case 24:
      s.ConfNumber = v;
      break;
    case 25:
      s.ExpireDate = v;
      break;
    case 26:
      s.UserRecordNo = IntNumber(v);
      break;
    case 27:
      s.Protocol = v;
      break;
    case 28:
      s.Uploads = Number(v);
      break;
    case 29:
      s.Downloads = Number(v);
      break;
    case 30:
      s.DownloadKToday = Number(v);
      break;
    case 31:
      s.DownloadKLimit = Number(v);
      break;
    case 32:
      s.Birthday = v;
      break;
    case 33:
      s.MainDir = v;
      break;
    case 34:
      s.GenDir = v;
      break;
    case 35:
      s.DropSysopName = v;
      break;
    case 36:
      s.AliasName = v;
      break;
    case 37:
      s.EventTime = v;
      break;
    case 38:
      s.ErrorCorrected = v == "Y";
      break;
    case 39:
      s.AnsiNgText = v;
      break;
    case 40:
      s.RecordLocking = v;
      break;
    case 41:
      s.DefaultColor = IntNumber(v);
      break;
    case 42:
      s.TimeCredits = IntNumber(v);
      break;
    case 43:
      s.LastScanDate = v;
      break;
    case 44:
      TakeLogonTime(s, v);
      break;
    case 45:
      s.LastCallTime = v;
      break;
    case 46:
      s.FilesLimit = IntNumber(v);
      break;
    case 47:
      s.FilesToday = Number(v);
      break;
    case 48:
      s.UploadKTotal = Number(v);
      break;
    case 49:
      s.DownloadKTotal = Number(v);
      break;
    case 50:
      s.UserComment = v;
      break;
    case 51:
      s.DoorsOpened = IntNumber(v);
      break;
    case 52:
      s.MessagesLeft = IntNumber(v);
      break;
    default:
      break;
    }
  }
  if (s.LogonTime.empty()) {
    LogonFromClock(s, now);
  }
  s.DropFileKind = kDoorSys;
}

std::vector<std::string> FormatDoorSys(const SessionInfo& s) {
  std::vector<std::string> out = {
      s.ComPortText,                // 1 COM port as read (COM0: stays COM0:)
      s.BaudText,                   // 2 connect rate as read
      NumberText(s.DataBits),       // 3
      NumberText(s.NodeNumber),     // 4
      s.PortRate,                   // 5
      YesNo(s.LocalDisplay),        // 6 the sysop's toggles
      YesNo(s.PrinterOn),           // 7
      YesNo(s.PageBell),            // 8
      YesNo(s.CallerAlarm),         // 9
      s.UserName,                   // 10
      s.City,                       // 11
      s.HomePhone,                  // 12
      s.DataPhone,                  // 13
      s.Password,                   // 14
      NumberText(s.SecurityLevel),  // 15
      NumberText(s.TimesOn),        // 16
      s.LastDateOn,                 // 17 with dashes
      s.SecondsLeftText,            // 18 seconds remaining, unchanged
      NumberText(s.MinutesLeft),    // 19 minutes remaining now
      s.GraphicsText,               // 20
      NumberText(s.PageLength),     // 21
      s.ExpertMode,                 // 22
      s.ConfsRegistered,            // 23
      TrimLeft(s.ConfNumber),       // 24
      s.ExpireDate,                 // 25
      NumberText(s.UserRecordNo),   // 26
      s.Protocol,                   // 27
      NumberText(s.Uploads),        // 28
      NumberText(s.Downloads),      // 29
      NumberText(s.DownloadKToday), // 30
      NumberText(s.DownloadKLimit), // 31
      s.Birthday,                   // 32
  };
  // The short forms: 32 lines without a main directory, 33 without a GEN directory.
  if (s.MainDir.empty()) {
    return out;
  }
  out.push_back(s.MainDir); // 33
  if (s.GenDir.empty()) {
    return out;
  }
  const std::vector<std::string> rest = {
      s.GenDir,                     // 34
      s.DropSysopName,              // 35
      s.AliasName,                  // 36
      s.EventTime,                  // 37
      YesNo(s.ErrorCorrected),      // 38
      s.AnsiNgText,                 // 39
      s.RecordLocking,              // 40
      NumberText(s.DefaultColor),   // 41
      NumberText(s.TimeCredits),    // 42
      s.LastScanDate,               // 43
      s.LogonTime,                  // 44
      s.LastCallTime,               // 45
      NumberText(s.FilesLimit),     // 46
      NumberText(s.FilesToday),     // 47
      NumberText(s.UploadKTotal),   // 48
      NumberText(s.DownloadKTotal), // 49
      s.UserComment,                // 50
      NumberText(s.DoorsOpened),    // 51
      NumberText(s.MessagesLeft),   // 52
  };
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void ParseUserinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  const DropLines line(raw, kUserinfoLines);
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    const int ln = static_cast<int>(n);
    switch (n) {
    case 1:
      s.UserName = v;
      break;
    case 2:
      s.ConnectRate = v;
      break;
    case 4:
      s.AnsiNgText = v;
      break;
    case 5:
      s.ErrorCorrected = v == "Y";
      break;
    case 6:
      CarryText(s, kUserinfo, ln, v);
      TakeLogonTime(s, Trim(Left(v, 5)));
      break;
    case 8:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 10:
    case 11:
    case 13:
    case 17:
    case 18:
      CarryNumber(s, kUserinfo, ln, v);
      break;
    case 15:
      s.AliasName = v;
      break;
    case 19:
      s.LastScanDate = v;
      break;
    default:
      CarryText(s, kUserinfo, ln, v);
      break; // 3, 7, 9, 12, 14, 16
    }
  }
  s.DropFileKind = kUserinfoDat;
}

std::vector<std::string> FormatUserinfo(const SessionInfo& s) {
  const auto text = [&](int n) { return CarriedText(s, kUserinfo, n); };
  const auto number = [&](int n) { return CarriedNumber(s, kUserinfo, n); };
  return {
      s.UserName,                // 1
      s.ConnectRate,             // 2
      text(3),                   // 3
      s.AnsiNgText,              // 4
      YesNo(s.ErrorCorrected),   // 5
      text(6),                   // 6 logon time line as read
      text(7),                   // 7
      NumberText(s.MinutesLeft), // 8 minutes left now
      text(9),                   // 9
      number(10),                // 10
      number(11),                // 11
      text(12),                  // 12
      number(13),                // 13
      text(14),                  // 14
      s.AliasName,               // 15
      text(16),                  // 16
      number(17),                // 17
      number(18),                // 18
      Trim(s.LastScanDate),      // 19
  };
}

// One case per line of the file, in the file's order. NOLINTNEXTLINE(readability-function-size)
void ParseCallinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  const DropLines line(raw, kCallinfoLines);
  s.NodeNumber = 1; // line 35 may still name the node
  for (std::size_t n = 1; n <= line.size(); ++n) {
    const std::string& v = line[n];
    const int ln = static_cast<int>(n);
    if (n >= 31 && v.empty()) {
      continue; // the optional tail lines count only when they hold something
    }
    switch (n) {
    case 1:
      s.UserName = v;
      break;
    case 2: {
      s.ConnectRate = v; // a rate outside the code table is kept as written
      for (const RateCode& rc : kRateCodes) {
        if (v == rc.code) {
          s.ConnectRate = rc.rate;
        }
      }
      break;
    }
    case 3:
      s.City = v;
      break;
    case 4:
      s.SecurityLevel = Number(v);
      break;
    case 5:
      s.LogonMinutesLeft = IntNumber(v);
      break;
    case 6:
      s.GraphicsText = v;
      s.ColorOn = v == "COLOR";
      break;
    case 7:
      s.Password = v;
      break;
    case 8:
      s.UserRecordNo = IntNumber(v);
      break;
    case 9:
      s.MinutesUsed = IntNumber(v);
      break;
    case 11:
      CarryText(s, kCallinfo, ln, v);
      TakeLogonTime(s, Trim(Left(v, 5)));
      break;
    case 12:
      s.ConfsRegistered = v;
      break;
    case 13:
      s.FilesToday = Number(v);
      break;
    case 14:
      s.DownloadKLimit = Number(v);
      break;
    case 15:
      s.DownloadKToday = Number(v);
      break;
    case 16:
      CarryNumber(s, kCallinfo, ln, v);
      break;
    case 17:
      s.HomePhone = v;
      break;
    case 18: {
      CarryText(s, kCallinfo, ln, v);
      std::string date = Left(v, 8);
      for (char& c : date) {
        c = c == '/' ? '-' : c;
      }
      s.LastDateOn = date;
      break;
    }
    case 19:
      s.ExpertMode = v;
      break;
    case 20:
      s.Protocol = v;
      break;
    case 21:
      s.LastScanDate = v;
      break;
    case 22:
      s.TimesOn = IntNumber(v);
      break;
    case 23:
      s.PageLength = IntNumber(v);
      break;
    case 25:
      s.Uploads = Number(v);
      break;
    case 26:
      s.Downloads = Number(v);
      break;
    case 28:
      CarryText(s, kCallinfo, ln, v);
      if (Upper(v) == "LOCAL") {
        s.ConnectRate = "LOCAL";
      }
      break;
    case 29:
      TakeComPort(s, v);
      break;
    case 30:
      s.Birthday = v;
      break;
    case 31:
      s.PortRate = v;
      break;
    case 33:
      s.ConnectType = v;
      s.ErrorCorrected = v.find("MNP") != std::string::npos;
      break;
    case 35: {
      const int node = IntNumber(v);
      s.NodeNumber = node <= 0 ? 1 : node;
      break;
    }
    default:
      CarryText(s, kCallinfo, ln, v);
      break; // 10, 24, 27, 32, 34, 36
    }
  }
  s.LocalDisplay = true;
  s.DropFileKind = kCallinfoBbs;
}

std::vector<std::string> FormatCallinfo(const SessionInfo& s) {
  const auto text = [&](int n) { return CarriedText(s, kCallinfo, n); };
  std::string rate_code = s.ConnectRate; // a rate without a code is written as the rate itself
  for (const RateCode& rc : kRateCodes) {
    if (s.ConnectRate == rc.rate) {
      rate_code = rc.code;
    }
  }
  return {
      s.UserName,                      // 1
      rate_code,                       // 2
      s.City,                          // 3
      NumberText(s.SecurityLevel),     // 4
      NumberText(s.MinutesLeft),       // 5
      s.GraphicsText,                  // 6
      s.Password,                      // 7
      NumberText(s.UserRecordNo),      // 8
      NumberText(s.MinutesUsed),       // 9
      text(10),                        // 10
      text(11),                        // 11
      s.ConfsRegistered,               // 12
      NumberText(s.FilesToday),        // 13
      NumberText(s.DownloadKLimit),    // 14
      NumberText(s.DownloadKToday),    // 15
      CarriedNumber(s, kCallinfo, 16), // 16
      s.HomePhone,                     // 17
      text(18),                        // 18 last date as read
      s.ExpertMode,                    // 19
      s.Protocol,                      // 20
      s.LastScanDate,                  // 21
      NumberText(s.TimesOn),           // 22
      NumberText(s.PageLength),        // 23
      text(24),                        // 24
      NumberText(s.Uploads),           // 25
      NumberText(s.Downloads),         // 26
      text(27),                        // 27
      text(28),                        // 28
      s.ComPortText,                   // 29
      s.Birthday,                      // 30
      s.PortRate,                      // 31
      text(32),                        // 32
      s.ConnectType,                   // 33
      text(34),                        // 34
      NumberText(s.NodeNumber),        // 35
      text(36),                        // 36
  };
}

} // namespace door
