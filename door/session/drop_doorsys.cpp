// DOOR.SYS, USERINFO.DAT and CALLINFO.BBS as line tables: what each line holds, and the named
// codecs of the lines that are more than a field.
#include "door/session/drop_doorsys.h"

#include "door/session/drop_lines.h"
#include "door/session/drop_text.h"

namespace door {

using namespace drop;

namespace {

using S = SessionInfo;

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

// DOOR.SYS line 2: the connect rate, written back as read.
constexpr LineCodec kConnectRateAsRead = {
    [](S& s, const LineAt&, const std::string& v) {
      s.connection.BaudText = v;
      s.connection.ConnectRate = v;
    },
    [](const S& s, const LineAt&) { return s.connection.BaudText; }};
// DOOR.SYS line 17: the last call's date, with dashes.
constexpr LineCodec kDashedLastDate = {
    [](S& s, const LineAt&, const std::string& v) { s.drop.LastDateOn = DashedDate(v); },
    [](const S& s, const LineAt&) { return s.drop.LastDateOn; }};
// DOOR.SYS line 20: GR and RIP are colour.
constexpr LineCodec kGraphicsMode = {
    [](S& s, const LineAt&, const std::string& v) {
      s.terminal.GraphicsText = Upper(v);
      s.terminal.ColorOn = s.terminal.GraphicsText == "GR" || s.terminal.GraphicsText == "RIP";
    },
    [](const S& s, const LineAt&) { return s.terminal.GraphicsText; }};
// DOOR.SYS line 24: written without leading blanks.
constexpr LineCodec kConferenceNumber = {
    [](S& s, const LineAt&, const std::string& v) { s.drop.ConfNumber = v; },
    [](const S& s, const LineAt&) { return TrimLeft(s.drop.ConfNumber); }};
// DOOR.SYS line 44: the logon time, HH:MM.
constexpr LineCodec kLogonTime = {
    [](S& s, const LineAt&, const std::string& v) { TakeLogonTime(s, v); },
    [](const S& s, const LineAt&) { return s.time.LogonTime; }};

// Line 2 (connect rate) goes first: a local COM port on line 1 overrides it. The short forms
// end after line 32 without a main directory and after line 33 without a GEN directory.
constexpr FormatLine kDoorSysLines[] = {
    {2, {}, &kConnectRateAsRead},
    {1, {}, &kComPort},
    {3, &Connection::DataBits, &kNumber},
    {4, &Connection::NodeNumber, &kNumber},
    {5, &Connection::PortRate, &kText},
    {6, &TerminalState::LocalDisplay, &kYesNo}, // 6 to 9: the sysop's toggles
    {7, &TerminalState::PrinterOn, &kYesNo},
    {8, &TerminalState::PageBell, &kYesNo},
    {9, &TerminalState::CallerAlarm, &kYesNo},
    {10, &DropImage::UserName, &kText},
    {11, &DropImage::City, &kText},
    {12, &DropImage::HomePhone, &kText},
    {13, &DropImage::DataPhone, &kText},
    {14, &DropImage::Password, &kText},
    {15, &DropImage::SecurityLevel, &kNumber},
    {16, &DropImage::TimesOn, &kNumber},
    {17, {}, &kDashedLastDate},
    {18, &TimeAccount::SecondsLeftText, &kText}, // seconds remaining, unchanged
    {19, {}, &kMinutesLeft},
    {20, {}, &kGraphicsMode},
    {21, &DropImage::PageLength, &kNumber},
    {22, &DropImage::ExpertMode, &kText},
    {23, &DropImage::ConfsRegistered, &kText},
    {24, {}, &kConferenceNumber},
    {25, &DropImage::ExpireDate, &kText},
    {26, &DropImage::UserRecordNo, &kNumber},
    {27, &DropImage::Protocol, &kText},
    {28, &DropImage::Uploads, &kNumber},
    {29, &DropImage::Downloads, &kNumber},
    {30, &DropImage::DownloadKToday, &kNumber},
    {31, &DropImage::DownloadKLimit, &kNumber},
    {32, &DropImage::Birthday, &kText},
    {33, &DropImage::MainDir, &kText, true},
    {34, &DropImage::GenDir, &kText, true},
    {35, &DropImage::DropSysopName, &kText},
    {36, &DropImage::AliasName, &kText},
    {37, &DropImage::EventTime, &kText},
    {38, &Connection::ErrorCorrected, &kYesNo},
    {39, &DropImage::AnsiNgText, &kText},
    {40, &DropImage::RecordLocking, &kText},
    {41, &DropImage::DefaultColor, &kNumber},
    {42, &DropImage::TimeCredits, &kNumber},
    {43, &DropImage::LastScanDate, &kText},
    {44, {}, &kLogonTime},
    {45, &DropImage::LastCallTime, &kText},
    {46, &DropImage::FilesLimit, &kNumber},
    {47, &DropImage::FilesToday, &kNumber},
    {48, &DropImage::UploadKTotal, &kNumber},
    {49, &DropImage::DownloadKTotal, &kNumber},
    {50, &DropImage::UserComment, &kText},
    {51, &DropImage::DoorsOpened, &kNumber},
    {52, &DropImage::MessagesLeft, &kNumber},
};
static_assert(EachLineOnce(kDoorSysLines));
constexpr LineFormat kDoorSysFormat = {"DOOR.SYS", kDoorSysLines};

constexpr FormatLine kUserinfoLines[] = {
    {1, &DropImage::UserName, &kText},
    {2, &Connection::ConnectRate, &kText},
    {3, {}, &kCarriedText},
    {4, &DropImage::AnsiNgText, &kText},
    {5, &Connection::ErrorCorrected, &kYesNo},
    {6, {}, &kCarriedLogonTime},
    {7, {}, &kCarriedText},
    {8, {}, &kMinutesLeft},
    {9, {}, &kCarriedText},
    {10, {}, &kCarriedNumber},
    {11, {}, &kCarriedNumber},
    {12, {}, &kCarriedText},
    {13, {}, &kCarriedNumber},
    {14, {}, &kCarriedText},
    {15, &DropImage::AliasName, &kText},
    {16, {}, &kCarriedText},
    {17, {}, &kCarriedNumber},
    {18, {}, &kCarriedNumber},
    {19, &DropImage::LastScanDate, &kTrimmedText},
};
static_assert(EachLineOnce(kUserinfoLines));
constexpr LineFormat kUserinfoFormat = {"USERINFO.DAT", kUserinfoLines};

// CALLINFO.BBS line 2: the BBS's rate codes. A rate outside the table is kept, and written, as
// it stands.
struct RateCode {
  const char* code;
  const char* rate;
};
constexpr RateCode kRateCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};
constexpr LineCodec kRateCode = {[](S& s, const LineAt&, const std::string& v) {
                                   s.connection.ConnectRate = v;
                                   for (const RateCode& rc : kRateCodes) {
                                     if (v == rc.code) {
                                       s.connection.ConnectRate = rc.rate;
                                     }
                                   }
                                 },
                                 [](const S& s, const LineAt&) {
                                   std::string code = s.connection.ConnectRate;
                                   for (const RateCode& rc : kRateCodes) {
                                     if (s.connection.ConnectRate == rc.rate) {
                                       code = rc.code;
                                     }
                                   }
                                   return code;
                                 }};
// CALLINFO.BBS line 6: COLOR or MONO.
constexpr LineCodec kColourWord = {
    [](S& s, const LineAt&, const std::string& v) {
      s.terminal.GraphicsText = v;
      s.terminal.ColorOn = v == "COLOR";
    },
    [](const S& s, const LineAt&) { return s.terminal.GraphicsText; }};
// CALLINFO.BBS line 18: carried as read; its first eight characters are the last call's date.
constexpr LineCodec kCarriedLastDate = {
    [](S& s, const LineAt& at, const std::string& v) {
      CarryText(s, at.format, at.line, v);
      std::string date = Left(v, 8);
      for (char& c : date) {
        c = c == '/' ? '-' : c;
      }
      s.drop.LastDateOn = date;
    },
    [](const S& s, const LineAt& at) { return CarriedText(s, at.format, at.line); }};
// CALLINFO.BBS line 28: carried as read; LOCAL makes the session local.
constexpr LineCodec kCarriedLocalWord = {
    [](S& s, const LineAt& at, const std::string& v) {
      CarryText(s, at.format, at.line, v);
      if (Upper(v) == "LOCAL") {
        s.connection.ConnectRate = "LOCAL";
      }
    },
    [](const S& s, const LineAt& at) { return CarriedText(s, at.format, at.line); }};
// CALLINFO.BBS line 33: the connection's type; MNP in it means error correction.
constexpr LineCodec kConnectType = {
    [](S& s, const LineAt&, const std::string& v) {
      s.connection.ConnectType = v;
      s.connection.ErrorCorrected = v.find("MNP") != std::string::npos;
    },
    [](const S& s, const LineAt&) { return s.connection.ConnectType; }};
// CALLINFO.BBS line 35: the node, 1 when the line names none.
constexpr LineCodec kCallinfoNode = {
    [](S& s, const LineAt&, const std::string& v) {
      const int node = IntNumber(v);
      s.connection.NodeNumber = node <= 0 ? 1 : node;
    },
    [](const S& s, const LineAt&) { return NumberText(s.connection.NodeNumber); }};

constexpr FormatLine kCallinfoLines[] = {
    {1, &DropImage::UserName, &kText},
    {2, {}, &kRateCode},
    {3, &DropImage::City, &kText},
    {4, &DropImage::SecurityLevel, &kNumber},
    {5, {}, &kMinutesLeft},
    {6, {}, &kColourWord},
    {7, &DropImage::Password, &kText},
    {8, &DropImage::UserRecordNo, &kNumber},
    {9, &TimeAccount::MinutesUsed, &kNumber},
    {10, {}, &kCarriedText},
    {11, {}, &kCarriedLogonTime},
    {12, &DropImage::ConfsRegistered, &kText},
    {13, &DropImage::FilesToday, &kNumber},
    {14, &DropImage::DownloadKLimit, &kNumber},
    {15, &DropImage::DownloadKToday, &kNumber},
    {16, {}, &kCarriedNumber},
    {17, &DropImage::HomePhone, &kText},
    {18, {}, &kCarriedLastDate},
    {19, &DropImage::ExpertMode, &kText},
    {20, &DropImage::Protocol, &kText},
    {21, &DropImage::LastScanDate, &kText},
    {22, &DropImage::TimesOn, &kNumber},
    {23, &DropImage::PageLength, &kNumber},
    {24, {}, &kCarriedText},
    {25, &DropImage::Uploads, &kNumber},
    {26, &DropImage::Downloads, &kNumber},
    {27, {}, &kCarriedText},
    {28, {}, &kCarriedLocalWord},
    {29, {}, &kComPort},
    {30, &DropImage::Birthday, &kText},
    {31, &Connection::PortRate, &kText},
    {32, {}, &kCarriedText},
    {33, {}, &kConnectType},
    {34, {}, &kCarriedText},
    {35, {}, &kCallinfoNode},
    {36, {}, &kCarriedText},
};
static_assert(EachLineOnce(kCallinfoLines));
// The optional tail lines, 31 on, count only when they hold something.
constexpr LineFormat kCallinfoFormat = {"CALLINFO.BBS", kCallinfoLines, 31};

} // namespace

void ParseDoorSys(SessionInfo& s, const std::vector<std::string>& raw,
                  const platform::LocalTime& now) {
  ReadLines(s, kDoorSysFormat, raw);
  if (s.time.LogonTime.empty()) {
    LogonFromClock(s, now);
  }
  s.connection.DropFileKind = kDoorSysKind;
}

std::vector<std::string> FormatDoorSys(const SessionInfo& s) {
  return WriteLines(s, kDoorSysFormat);
}

void ParseUserinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  ReadLines(s, kUserinfoFormat, raw);
  s.connection.DropFileKind = kUserinfoDatKind;
}

std::vector<std::string> FormatUserinfo(const SessionInfo& s) {
  return WriteLines(s, kUserinfoFormat);
}

void ParseCallinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  s.connection.NodeNumber = 1; // line 35 may still name the node
  ReadLines(s, kCallinfoFormat, raw);
  s.terminal.LocalDisplay = true;
  s.connection.DropFileKind = kCallinfoBbsKind;
}

std::vector<std::string> FormatCallinfo(const SessionInfo& s) {
  return WriteLines(s, kCallinfoFormat);
}

} // namespace door
