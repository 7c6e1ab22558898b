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
#define FIELD(group, name)                                                                         \
  if (!skip.contains(#name)) {                                                                     \
    out << #name "=" << s.group.name << '\n';                                                      \
  }
  FIELD(drop, UserName);
  FIELD(drop, FirstName);
  FIELD(drop, LastName);
  FIELD(drop, AliasName);
  FIELD(drop, City);
  FIELD(drop, HomePhone);
  FIELD(drop, DataPhone);
  FIELD(drop, Password);
  FIELD(drop, Birthday);
  FIELD(drop, UserComment);
  FIELD(drop, UserRecordNo);
  FIELD(drop, SecurityLevel);
  FIELD(drop, TimesOn);
  FIELD(drop, LastDateOn);
  FIELD(drop, LastCallTime);
  FIELD(drop, LastScanDate);
  FIELD(drop, ExpireDate);
  FIELD(drop, ExpertMode);
  FIELD(drop, Protocol);
  FIELD(drop, PageLength);
  FIELD(drop, ConfsRegistered);
  FIELD(drop, ConfNumber);
  FIELD(drop, Uploads);
  FIELD(drop, Downloads);
  FIELD(drop, DownloadKToday);
  FIELD(drop, DownloadKLimit);
  FIELD(drop, FilesToday);
  FIELD(drop, UploadKTotal);
  FIELD(drop, DownloadKTotal);
  FIELD(drop, FilesLimit);
  FIELD(drop, DoorsOpened);
  FIELD(drop, MessagesLeft);
  FIELD(drop, MessagesRead);
  FIELD(drop, DefaultColor);
  FIELD(drop, TimeCredits);
  FIELD(drop, RecordLocking);
  FIELD(drop, AnsiNgText);
  FIELD(drop, EventTime);
  FIELD(drop, MainDir);
  FIELD(drop, GenDir);
  FIELD(drop, DropSysopName);
  FIELD(drop, DropBbsName);
  FIELD(drop, DropSysopFirst);
  FIELD(drop, DropSysopLast);
  FIELD(drop, ExpiredLevel);
  FIELD(drop, LastConference);
  FIELD(drop, TotalDownloadBytes);
  FIELD(drop, TotalUploadBytes);
  FIELD(drop, DailyDownloadBytes);
  FIELD(drop, DailyByteLimit);
  FIELD(drop, DeleteFlag);
  FIELD(drop, LastTimeOn);
  FIELD(drop, LanguageExt);
  FIELD(drop, UsersSysVersion);
  FIELD(drop, UsersFilePath);
  FIELD(drop, SysopNext);
  FIELD(drop, NodeChat);
  FIELD(names, BbsName);
  FIELD(names, SysopFirstName);
  FIELD(names, SysopLastName);
  FIELD(names, SysopName);
  FIELD(connection, DropFileKind);
  FIELD(connection, ComPortText);
  FIELD(connection, ComPort);
  FIELD(connection, Irq);
  FIELD(connection, UseFossil);
  FIELD(connection, LocalMode);
  FIELD(connection, ConnectRate);
  FIELD(connection, PortRate);
  FIELD(connection, BaudText);
  FIELD(connection, BaudLine);
  FIELD(connection, DataBits);
  FIELD(connection, NodeNumber);
  FIELD(connection, ErrorCorrected);
  FIELD(connection, ConnectType);
  FIELD(connection, FossilLine);
  FIELD(connection, SocketHandle);
  FIELD(terminal, AnsiDetected);
  FIELD(terminal, ColorOn);
  FIELD(terminal, GraphicsText);
  FIELD(terminal, PrinterOn);
  FIELD(terminal, PageBell);
  FIELD(terminal, CallerAlarm);
  FIELD(time, LogonMinutesLeft);
  FIELD(time, LogonTime);
  FIELD(time, LogonMinute);
  FIELD(time, MinutesLeft);
  FIELD(time, ElapsedToday);
  FIELD(time, TimeAllowed);
  FIELD(time, SecondsLeftText);
#undef FIELD
  // A carried slot the file did not fill reads as empty text: absent and empty are the same.
  for (const auto& [key, value] : s.drop.Carried) {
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
