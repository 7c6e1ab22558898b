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
constexpr LineCodec kConnectRateAsRead = {[](S& s, const LineAt&, const std::string& v) {
                                            s.BaudText = v;
                                            s.ConnectRate = v;
                                          },
                                          [](const S& s, const LineAt&) { return s.BaudText; }};
// DOOR.SYS line 17: the last call's date, with dashes.
constexpr LineCodec kDashedLastDate = {
    [](S& s, const LineAt&, const std::string& v) { s.LastDateOn = DashedDate(v); },
    [](const S& s, const LineAt&) { return s.LastDateOn; }};
// DOOR.SYS line 20: GR and RIP are colour.
constexpr LineCodec kGraphicsMode = {[](S& s, const LineAt&, const std::string& v) {
                                       s.GraphicsText = Upper(v);
                                       s.ColorOn =
                                           s.GraphicsText == "GR" || s.GraphicsText == "RIP";
                                     },
                                     [](const S& s, const LineAt&) { return s.GraphicsText; }};
// DOOR.SYS line 24: written without leading blanks.
constexpr LineCodec kConferenceNumber = {
    [](S& s, const LineAt&, const std::string& v) { s.ConfNumber = v; },
    [](const S& s, const LineAt&) { return TrimLeft(s.ConfNumber); }};
// DOOR.SYS line 44: the logon time, HH:MM.
constexpr LineCodec kLogonTime = {
    [](S& s, const LineAt&, const std::string& v) { TakeLogonTime(s, v); },
    [](const S& s, const LineAt&) { return s.LogonTime; }};

// Line 2 (connect rate) goes first: a local COM port on line 1 overrides it. The short forms
// end after line 32 without a main directory and after line 33 without a GEN directory.
constexpr FormatLine kDoorSysLines[] = {
    {2, {}, &kConnectRateAsRead},
    {1, {}, &kComPort},
    {3, &S::DataBits, &kNumber},
    {4, &S::NodeNumber, &kNumber},
    {5, &S::PortRate, &kText},
    {6, &S::LocalDisplay, &kYesNo}, // 6 to 9: the sysop's toggles
    {7, &S::PrinterOn, &kYesNo},
    {8, &S::PageBell, &kYesNo},
    {9, &S::CallerAlarm, &kYesNo},
    {10, &S::UserName, &kText},
    {11, &S::City, &kText},
    {12, &S::HomePhone, &kText},
    {13, &S::DataPhone, &kText},
    {14, &S::Password, &kText},
    {15, &S::SecurityLevel, &kNumber},
    {16, &S::TimesOn, &kNumber},
    {17, {}, &kDashedLastDate},
    {18, &S::SecondsLeftText, &kText}, // seconds remaining, unchanged
    {19, {}, &kMinutesLeft},
    {20, {}, &kGraphicsMode},
    {21, &S::PageLength, &kNumber},
    {22, &S::ExpertMode, &kText},
    {23, &S::ConfsRegistered, &kText},
    {24, {}, &kConferenceNumber},
    {25, &S::ExpireDate, &kText},
    {26, &S::UserRecordNo, &kNumber},
    {27, &S::Protocol, &kText},
    {28, &S::Uploads, &kNumber},
    {29, &S::Downloads, &kNumber},
    {30, &S::DownloadKToday, &kNumber},
    {31, &S::DownloadKLimit, &kNumber},
    {32, &S::Birthday, &kText},
    {33, &S::MainDir, &kText, true},
    {34, &S::GenDir, &kText, true},
    {35, &S::DropSysopName, &kText},
    {36, &S::AliasName, &kText},
    {37, &S::EventTime, &kText},
    {38, &S::ErrorCorrected, &kYesNo},
    {39, &S::AnsiNgText, &kText},
    {40, &S::RecordLocking, &kText},
    {41, &S::DefaultColor, &kNumber},
    {42, &S::TimeCredits, &kNumber},
    {43, &S::LastScanDate, &kText},
    {44, {}, &kLogonTime},
    {45, &S::LastCallTime, &kText},
    {46, &S::FilesLimit, &kNumber},
    {47, &S::FilesToday, &kNumber},
    {48, &S::UploadKTotal, &kNumber},
    {49, &S::DownloadKTotal, &kNumber},
    {50, &S::UserComment, &kText},
    {51, &S::DoorsOpened, &kNumber},
    {52, &S::MessagesLeft, &kNumber},
};
static_assert(EachLineOnce(kDoorSysLines));
constexpr LineFormat kDoorSysFormat = {"DOOR.SYS", kDoorSysLines};

constexpr FormatLine kUserinfoLines[] = {
    {1, &S::UserName, &kText},
    {2, &S::ConnectRate, &kText},
    {3, {}, &kCarriedText},
    {4, &S::AnsiNgText, &kText},
    {5, &S::ErrorCorrected, &kYesNo},
    {6, {}, &kCarriedLogonTime},
    {7, {}, &kCarriedText},
    {8, {}, &kMinutesLeft},
    {9, {}, &kCarriedText},
    {10, {}, &kCarriedNumber},
    {11, {}, &kCarriedNumber},
    {12, {}, &kCarriedText},
    {13, {}, &kCarriedNumber},
    {14, {}, &kCarriedText},
    {15, &S::AliasName, &kText},
    {16, {}, &kCarriedText},
    {17, {}, &kCarriedNumber},
    {18, {}, &kCarriedNumber},
    {19, &S::LastScanDate, &kTrimmedText},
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
                                   s.ConnectRate = v;
                                   for (const RateCode& rc : kRateCodes) {
                                     if (v == rc.code) {
                                       s.ConnectRate = rc.rate;
                                     }
                                   }
                                 },
                                 [](const S& s, const LineAt&) {
                                   std::string code = s.ConnectRate;
                                   for (const RateCode& rc : kRateCodes) {
                                     if (s.ConnectRate == rc.rate) {
                                       code = rc.code;
                                     }
                                   }
                                   return code;
                                 }};
// CALLINFO.BBS line 6: COLOR or MONO.
constexpr LineCodec kColourWord = {[](S& s, const LineAt&, const std::string& v) {
                                     s.GraphicsText = v;
                                     s.ColorOn = v == "COLOR";
                                   },
                                   [](const S& s, const LineAt&) { return s.GraphicsText; }};
// CALLINFO.BBS line 18: carried as read; its first eight characters are the last call's date.
constexpr LineCodec kCarriedLastDate = {
    [](S& s, const LineAt& at, const std::string& v) {
      CarryText(s, at.format, at.line, v);
      std::string date = Left(v, 8);
      for (char& c : date) {
        c = c == '/' ? '-' : c;
      }
      s.LastDateOn = date;
    },
    [](const S& s, const LineAt& at) { return CarriedText(s, at.format, at.line); }};
// CALLINFO.BBS line 28: carried as read; LOCAL makes the session local.
constexpr LineCodec kCarriedLocalWord = {
    [](S& s, const LineAt& at, const std::string& v) {
      CarryText(s, at.format, at.line, v);
      if (Upper(v) == "LOCAL") {
        s.ConnectRate = "LOCAL";
      }
    },
    [](const S& s, const LineAt& at) { return CarriedText(s, at.format, at.line); }};
// CALLINFO.BBS line 33: the connection's type; MNP in it means error correction.
constexpr LineCodec kConnectType = {[](S& s, const LineAt&, const std::string& v) {
                                      s.ConnectType = v;
                                      s.ErrorCorrected = v.find("MNP") != std::string::npos;
                                    },
                                    [](const S& s, const LineAt&) { return s.ConnectType; }};
// CALLINFO.BBS line 35: the node, 1 when the line names none.
constexpr LineCodec kCallinfoNode = {
    [](S& s, const LineAt&, const std::string& v) {
      const int node = IntNumber(v);
      s.NodeNumber = node <= 0 ? 1 : node;
    },
    [](const S& s, const LineAt&) { return NumberText(s.NodeNumber); }};

constexpr FormatLine kCallinfoLines[] = {
    {1, &S::UserName, &kText},
    {2, {}, &kRateCode},
    {3, &S::City, &kText},
    {4, &S::SecurityLevel, &kNumber},
    {5, {}, &kMinutesLeft},
    {6, {}, &kColourWord},
    {7, &S::Password, &kText},
    {8, &S::UserRecordNo, &kNumber},
    {9, &S::MinutesUsed, &kNumber},
    {10, {}, &kCarriedText},
    {11, {}, &kCarriedLogonTime},
    {12, &S::ConfsRegistered, &kText},
    {13, &S::FilesToday, &kNumber},
    {14, &S::DownloadKLimit, &kNumber},
    {15, &S::DownloadKToday, &kNumber},
    {16, {}, &kCarriedNumber},
    {17, &S::HomePhone, &kText},
    {18, {}, &kCarriedLastDate},
    {19, &S::ExpertMode, &kText},
    {20, &S::Protocol, &kText},
    {21, &S::LastScanDate, &kText},
    {22, &S::TimesOn, &kNumber},
    {23, &S::PageLength, &kNumber},
    {24, {}, &kCarriedText},
    {25, &S::Uploads, &kNumber},
    {26, &S::Downloads, &kNumber},
    {27, {}, &kCarriedText},
    {28, {}, &kCarriedLocalWord},
    {29, {}, &kComPort},
    {30, &S::Birthday, &kText},
    {31, &S::PortRate, &kText},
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
  if (s.LogonTime.empty()) {
    LogonFromClock(s, now);
  }
  s.DropFileKind = kDoorSys;
}

std::vector<std::string> FormatDoorSys(const SessionInfo& s) {
  return WriteLines(s, kDoorSysFormat);
}

void ParseUserinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  ReadLines(s, kUserinfoFormat, raw);
  s.DropFileKind = kUserinfoDat;
}

std::vector<std::string> FormatUserinfo(const SessionInfo& s) {
  return WriteLines(s, kUserinfoFormat);
}

void ParseCallinfo(SessionInfo& s, const std::vector<std::string>& raw) {
  s.NodeNumber = 1; // line 35 may still name the node
  ReadLines(s, kCallinfoFormat, raw);
  s.LocalDisplay = true;
  s.DropFileKind = kCallinfoBbs;
}

std::vector<std::string> FormatCallinfo(const SessionInfo& s) {
  return WriteLines(s, kCallinfoFormat);
}

} // namespace door
