// The line tables' reader and writer, and the codecs most lines share.
#include "door/session/drop_lines.h"

#include "door/session/drop_text.h"

#include <algorithm>

namespace door::drop {

// Moves line-based drop files between raw text lines and the session by walking a format's table.
// Reading follows table order, so a later entry can override what an earlier one stored; writing
// puts each entry at its own line number. An entry's codec supplies both directions and is told
// the field, format and line it serves. A line that is absent, or optional and empty, leaves the
// session as it was.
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
    // Line numbers count from 1. A table that passes EachLineOnce keeps this index inside out and
    // fills every slot.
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
  s.connection.ComPortText = text;
  s.connection.ComPort = ComPortOf(text);
  if (s.connection.ComPort <= 0 || s.connection.ComPort > 15) {
    s.connection.ComPort = 0;
    // This replaces a rate already read, so a table must list its rate line before its COM port
    // line, or the file's rate would replace LOCAL.
    s.connection.ConnectRate = "LOCAL";
  }
}

void TakeLogonTime(SessionInfo& s, std::string hhmm) {
  s.time.LogonTime = std::move(hhmm);
  // Worked out from the stored member, because hhmm has been moved from.
  s.time.LogonMinute = MinuteOfHhMm(s.time.LogonTime);
}

namespace {

// Refers into the session itself, so ReadText can assign through it. FieldValue throws
// std::bad_variant_access when the line names no field or one that is not text.
std::string& TextOf(SessionInfo& s, const LineAt& at) {
  return FieldValue<std::string>(s, at.field);
}
const std::string& TextOf(const SessionInfo& s, const LineAt& at) {
  return FieldValue<std::string>(s, at.field);
}
int& NumberOf(SessionInfo& s, const LineAt& at) {
  return FieldValue<int>(s, at.field);
}
int NumberOf(const SessionInfo& s, const LineAt& at) {
  return FieldValue<int>(s, at.field);
}

void ReadText(SessionInfo& s, const LineAt& at, const std::string& text) {
  TextOf(s, at) = text;
}
void ReadNumber(SessionInfo& s, const LineAt& at, const std::string& text) {
  NumberOf(s, at) = Number(text);
}
void ReadMinutesLeft(SessionInfo& s, const LineAt&, const std::string& text) {
  s.time.LogonMinutesLeft = IntNumber(text);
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
constinit const LineCodec kYesNo = {
    [](SessionInfo& s, const LineAt& at, const std::string& text) {
      // Only the exact text Y is true; y, YES and an empty line are false.
      FieldValue<bool>(s, at.field) = text == "Y";
    },
    [](const SessionInfo& s, const LineAt& at) { return YesNo(FieldValue<bool>(s, at.field)); }};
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
constinit const LineCodec kMinutesLeft = {ReadMinutesLeft, [](const SessionInfo& s, const LineAt&) {
                                            return NumberText(s.time.MinutesLeft);
                                          }};
constinit const LineCodec kSignedMinutesLeft = {
    ReadMinutesLeft,
    [](const SessionInfo& s, const LineAt&) { return SignedNumberText(s.time.MinutesLeft); }};
constinit const LineCodec kComPort = {
    [](SessionInfo& s, const LineAt&, const std::string& text) { TakeComPort(s, text); },
    [](const SessionInfo& s, const LineAt&) { return s.connection.ComPortText; }};
constinit const LineCodec kCarriedLogonTime = {
    [](SessionInfo& s, const LineAt& at, const std::string& text) {
      CarryText(s, at.format, at.line, text);
      // The first five characters of "9:05 PM" end in a blank, which Trim removes. The carried
      // text is what goes back, so a later change of LogonTime does not alter the line.
      TakeLogonTime(s, Trim(Left(text, 5)));
    },
    WriteCarriedText};

} // namespace door::drop
