// The line tables' reader and writer, and the codecs most lines share.
#include "door/session/drop_lines.h"

#include "door/session/drop_text.h"

#include <algorithm>

namespace door::drop {

void ReadLines(SessionInfo& session, const LineFormat& format,
               const std::vector<std::string>& raw) {
  const DropLines lines(raw, format.lines.size(), format.trim);
  for (const FormatLine& line : format.lines) {
    if (!lines.Has(static_cast<std::size_t>(line.line))) {
      continue;
    }
    const std::string& text = lines[static_cast<std::size_t>(line.line)];
    if (format.optional_from > 0 && line.line >= format.optional_from && text.empty()) {
      continue;
    }
    line.codec->read(session, {line.field, format.name, line.line}, text);
  }
}

std::vector<std::string> WriteLines(const SessionInfo& session, const LineFormat& format) {
  std::vector<std::string> out(format.lines.size());
  std::size_t end = out.size();
  for (const FormatLine& line : format.lines) {
    const auto index = static_cast<std::size_t>(line.line - 1);
    out[index] = line.codec->write(session, {line.field, format.name, line.line});
    if (line.ends_file_when_empty && out[index].empty()) {
      end = std::min(end, index);
    }
  }
  out.resize(end);
  return out;
}

void TakeComPort(SessionInfo& s, const std::string& text) {
  s.ComPortText = text;
  s.ComPort = ComPortOf(text);
  if (s.ComPort <= 0 || s.ComPort > 15) {
    s.ComPort = 0;
    s.ConnectRate = "LOCAL";
  }
}

void TakeLogonTime(SessionInfo& s, std::string hhmm) {
  s.LogonTime = std::move(hhmm);
  s.LogonMinute = MinuteOfHhMm(s.LogonTime);
}

namespace {

std::string& TextOf(SessionInfo& s, const LineAt& at) {
  return s.*std::get<std::string SessionInfo::*>(at.field);
}
const std::string& TextOf(const SessionInfo& s, const LineAt& at) {
  return s.*std::get<std::string SessionInfo::*>(at.field);
}
int& NumberOf(SessionInfo& s, const LineAt& at) {
  return s.*std::get<int SessionInfo::*>(at.field);
}
int NumberOf(const SessionInfo& s, const LineAt& at) {
  return s.*std::get<int SessionInfo::*>(at.field);
}

void ReadText(SessionInfo& s, const LineAt& at, const std::string& text) {
  TextOf(s, at) = text;
}
void ReadNumber(SessionInfo& s, const LineAt& at, const std::string& text) {
  NumberOf(s, at) = Number(text);
}
void ReadMinutesLeft(SessionInfo& s, const LineAt&, const std::string& text) {
  s.LogonMinutesLeft = IntNumber(text);
}
std::string WriteCarriedText(const SessionInfo& s, const LineAt& at) {
  return CarriedText(s, at.format, at.line);
}

} // namespace

constinit const LineCodec kText = {
    ReadText, [](const SessionInfo& s, const LineAt& at) { return TextOf(s, at); }};
constinit const LineCodec kTrimmedText = {
    ReadText, [](const SessionInfo& s, const LineAt& at) { return Trim(TextOf(s, at)); }};
constinit const LineCodec kNumber = {
    ReadNumber, [](const SessionInfo& s, const LineAt& at) { return NumberText(NumberOf(s, at)); }};
constinit const LineCodec kSignedNumber = {ReadNumber, [](const SessionInfo& s, const LineAt& at) {
                                             return SignedNumberText(NumberOf(s, at));
                                           }};
constinit const LineCodec kYesNo = {[](SessionInfo& s, const LineAt& at, const std::string& text) {
                                      s.*std::get<bool SessionInfo::*>(at.field) = text == "Y";
                                    },
                                    [](const SessionInfo& s, const LineAt& at) {
                                      return YesNo(s.*std::get<bool SessionInfo::*>(at.field));
                                    }};
constinit const LineCodec kCarriedText = {
    [](SessionInfo& s, const LineAt& at, const std::string& text) {
      CarryText(s, at.format, at.line, text);
    },
    WriteCarriedText};
constinit const LineCodec kCarriedNumber = {
    [](SessionInfo& s, const LineAt& at, const std::string& text) {
      CarryNumber(s, at.format, at.line, text);
    },
    [](const SessionInfo& s, const LineAt& at) { return CarriedNumber(s, at.format, at.line); }};
constinit const LineCodec kMinutesLeft = {
    ReadMinutesLeft, [](const SessionInfo& s, const LineAt&) { return NumberText(s.MinutesLeft); }};
constinit const LineCodec kSignedMinutesLeft = {
    ReadMinutesLeft,
    [](const SessionInfo& s, const LineAt&) { return SignedNumberText(s.MinutesLeft); }};
constinit const LineCodec kComPort = {
    [](SessionInfo& s, const LineAt&, const std::string& text) { TakeComPort(s, text); },
    [](const SessionInfo& s, const LineAt&) { return s.ComPortText; }};
constinit const LineCodec kCarriedLogonTime = {
    [](SessionInfo& s, const LineAt& at, const std::string& text) {
      CarryText(s, at.format, at.line, text);
      TakeLogonTime(s, Trim(Left(text, 5)));
    },
    WriteCarriedText};

} // namespace door::drop
