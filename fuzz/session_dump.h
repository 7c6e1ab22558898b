// Every value of the session record as one text, so that two sessions can be compared and the
// first difference named.
#pragma once

#include "door/core/session_info.h"

#include <set>
#include <sstream>
#include <string>

namespace fuzz {

// `skip` names fields left out. One line per field of the record.
// NOLINTNEXTLINE(readability-function-size)
inline std::string Dump(const door::SessionInfo& s, const std::set<std::string>& skip = {}) {
  std::ostringstream out;
#define FIELD(name)                                                                                \
  if (!skip.contains(#name)) {                                                                     \
    out << #name "=" << s.name << '\n';                                                            \
  }
  FIELD(UserName);
  FIELD(FirstName);
  FIELD(LastName);
  FIELD(AliasName);
  FIELD(City);
  FIELD(HomePhone);
  FIELD(DataPhone);
  FIELD(Password);
  FIELD(Birthday);
  FIELD(UserComment);
  FIELD(UserRecordNo);
  FIELD(SecurityLevel);
  FIELD(TimesOn);
  FIELD(LastDateOn);
  FIELD(LastCallTime);
  FIELD(LastScanDate);
  FIELD(ExpireDate);
  FIELD(ExpertMode);
  FIELD(Protocol);
  FIELD(PageLength);
  FIELD(ConfsRegistered);
  FIELD(ConfNumber);
  FIELD(Uploads);
  FIELD(Downloads);
  FIELD(DownloadKToday);
  FIELD(DownloadKLimit);
  FIELD(FilesToday);
  FIELD(UploadKTotal);
  FIELD(DownloadKTotal);
  FIELD(FilesLimit);
  FIELD(DoorsOpened);
  FIELD(MessagesLeft);
  FIELD(MessagesRead);
  FIELD(DefaultColor);
  FIELD(TimeCredits);
  FIELD(RecordLocking);
  FIELD(AnsiNgText);
  FIELD(EventTime);
  FIELD(MainDir);
  FIELD(GenDir);
  FIELD(DropSysopName);
  FIELD(DropBbsName);
  FIELD(DropSysopFirst);
  FIELD(DropSysopLast);
  FIELD(ExpiredLevel);
  FIELD(LastConference);
  FIELD(TotalDownloadBytes);
  FIELD(TotalUploadBytes);
  FIELD(DailyDownloadBytes);
  FIELD(DailyByteLimit);
  FIELD(DeleteFlag);
  FIELD(LastTimeOn);
  FIELD(LanguageExt);
  FIELD(UsersSysVersion);
  FIELD(UsersFilePath);
  FIELD(SysopNext);
  FIELD(NodeChat);
  FIELD(BbsName);
  FIELD(SysopFirstName);
  FIELD(SysopLastName);
  FIELD(SysopName);
  FIELD(DropFileKind);
  FIELD(ComPortText);
  FIELD(ComPort);
  FIELD(Irq);
  FIELD(UseFossil);
  FIELD(LocalMode);
  FIELD(ConnectRate);
  FIELD(PortRate);
  FIELD(BaudText);
  FIELD(BaudLine);
  FIELD(DataBits);
  FIELD(NodeNumber);
  FIELD(ErrorCorrected);
  FIELD(ConnectType);
  FIELD(FossilLine);
  FIELD(SocketHandle);
  FIELD(AnsiDetected);
  FIELD(ColorOn);
  FIELD(GraphicsText);
  FIELD(PrinterOn);
  FIELD(PageBell);
  FIELD(CallerAlarm);
  FIELD(LogonMinutesLeft);
  FIELD(LogonTime);
  FIELD(LogonMinute);
  FIELD(MinutesLeft);
  FIELD(ElapsedToday);
  FIELD(TimeAllowed);
  FIELD(SecondsLeftText);
#undef FIELD
  // A carried slot the file did not fill reads as empty text: absent and empty are the same.
  for (const auto& [key, value] : s.Carried) {
    if (!value.empty()) {
      out << "Carried[" << key << "]=" << value << '\n';
    }
  }
  return out.str();
}

// MM-DD-YY as the readers put a date of the last call into the session.
inline bool DateShaped(const std::string& date) {
  if (date.size() != 8 || date[2] != '-' || date[5] != '-') {
    return false;
  }
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (date[i] < '0' || date[i] > '9') {
      return false;
    }
  }
  return true;
}

// The first line in which two dumps differ, for the failure message.
// What a write-back changes on purpose: the time left and used, and the dates and times of
// this call, which the writers take from the session's clock values.
inline const std::set<std::string> kHandedBackFields = {
    "LogonMinutesLeft", "MinutesLeft", "LastTimeOn",   "LastDateOn",  "LastCallTime",
    "LogonTime",        "LogonMinute", "ElapsedToday", "TimeAllowed", "SecondsLeftText"};

inline std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream in_a(a), in_b(b);
  std::string line_a, line_b;
  while (true) {
    const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
    const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
    if (!more_a && !more_b) {
      return {};
    }
    if (!more_a || !more_b || line_a != line_b) {
      return (more_a ? line_a : "(none)") + " / " + (more_b ? line_b : "(none)");
    }
  }
}

} // namespace fuzz
