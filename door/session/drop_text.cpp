// The drop files' shared reading and writing rules: lenient numbers, trimming, substrings,
// clock texts and carried lines.
#include "door/session/drop_text.h"

#include "platform/text/number_scan.h"
#include "platform/text/text_lines.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace door::drop {

// Turns the loosely written text of drop files into numbers, substrings and lines, and turns lines
// back into file bytes. SplitDropFile cuts the file at the first Ctrl-Z and records what followed;
// DropFileBytes needs that same cut to put the rest back, so the two must change together. The
// clock, port and carried-number readers go through Number, which yields 0 for text without a
// number. Carried lines sit in the session under a key of format and line, so reader and writer
// must use the same pair.
std::int32_t Number(std::string_view text) {
  const ascii::ScannedNumber number = ascii::ScanNumber(text, {.skip = ascii::kSpace});
  return static_cast<std::int32_t>(ascii::WholeValue(number, ascii::Fraction::kHalfToEven,
                                                     std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

// Stricter than Number in form, since "+7" and "1:" fail, but without a range check: "99999999999"
// passes although Number would hold it at the 32-bit limit.
bool IsWholeNumber(std::string_view text) {
  const std::string t = Trim(text);
  std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  // Catches empty text and a lone "-", which the loop below would let through.
  if (i == t.size()) {
    return false;
  }
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') {
      return false;
    }
  }
  return true;
}

std::string Left(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, count));
}

std::string Right(std::string_view text, std::size_t count) {
  // The comparison comes first because size minus count is unsigned and would wrap for a count
  // beyond the text.
  return std::string(count >= text.size() ? text : text.substr(text.size() - count));
}

std::string Mid(std::string_view text, std::size_t start, std::size_t count) {
  // Position 0 would wrap to a huge index, and substr throws when its start lies beyond the end.
  if (start < 1 || start > text.size()) {
    return std::string();
  }
  return std::string(text.substr(start - 1, count));
}

std::string NumberText(std::int64_t value) {
  return std::to_string(value);
}

std::string SignedNumberText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string ClockHhMm(const platform::LocalTime& now) {
  // Each remainder takes at most three characters even when negative, so "-99:-99" and its NUL
  // just fit.
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

std::string TodayMmDdYy(const platform::LocalTime& now) {
  char text[12];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.month % 100, now.day % 100,
                now.year % 100);
  return text;
}

// "09:30" gives 9 * 60 + 30 = 570. Text with seconds misreads, as the last two characters are
// taken for minutes: "14:05:09" gives 849. Hours and minutes are not range-checked.
int MinuteOfHhMm(std::string_view hhmm) {
  return IntNumber(Left(hhmm, 2)) * 60 + IntNumber(Right(hhmm, 2));
}

void LogonFromClock(SessionInfo& session, const platform::LocalTime& now) {
  session.time.LogonTime = ClockHhMm(now);
  session.time.LogonMinute = now.hour * 60 + now.minute;
}

int ComPortOf(std::string_view text) {
  // "COM12" gives 12; a bare "1" has nothing at position 4 and gives 0.
  return IntNumber(Mid(text, 4));
}

std::string DropLineText(std::string_view raw) {
  // The explicit length 3 keeps the NUL in the set; without it the view would stop before that
  // character.
  const auto last = raw.find_last_not_of(std::string_view(" \r\0", 3));
  const std::size_t tail = last == std::string_view::npos ? 0 : last + 1;
  std::string line(raw.substr(0, tail));
  for (const char c : raw.substr(tail)) {
    if (c != '\r') {
      line += ' '; // a blank, or a NUL read as one
    }
  }
  return line;
}

DropFileText SplitDropFile(std::string_view bytes) {
  constexpr char kCtrlZ = '\x1a';
  const auto eof = bytes.find(kCtrlZ);
  // Without a Ctrl-Z the position is npos, and substr then takes the whole file.
  const std::string_view text = bytes.substr(0, eof);
  DropFileText file;
  for (const std::string& line : ascii::SplitLines(text)) {
    file.lines.push_back(DropLineText(line));
  }
  // Only Ctrl-Z bytes after the first (a DOS program's padding) end the file like one alone.
  if (eof != std::string_view::npos &&
      bytes.find_first_not_of(kCtrlZ, eof) != std::string_view::npos) {
    file.cut.LinesRead = file.lines;
    // True when the Ctrl-Z stands after text on an unfinished line, as in "A", line end, "B",
    // Ctrl-Z.
    file.cut.WithinLine = !text.empty() && text.back() != '\n';
    // The rest starts with the Ctrl-Z itself, so it is not empty when there is a cut;
    // DropFileBytes relies on that to recognise one.
    file.cut.Rest = std::string(bytes.substr(eof));
  }
  return file;
}

std::string DropFileBytes(std::vector<std::string> lines, const DropFileCut& cut) {
  const bool cut_short = !cut.Rest.empty();
  if (cut_short) {
    const std::size_t count = cut.LinesRead.size();
    for (std::size_t i = lines.size(); i < count; ++i) {
      lines.push_back(cut.LinesRead[i]);
    }
    lines.resize(count);
  }
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    // The last line gets no end when the Ctrl-Z was within it, so the rest joins it directly.
    if (!cut_short || !cut.WithinLine || i + 1 < lines.size()) {
      bytes += "\r\n";
    }
  }
  return cut_short ? bytes + cut.Rest : bytes;
}

DropLines::DropLines(const std::vector<std::string>& lines, std::size_t max_lines, bool trim) {
  const std::size_t count = std::min(lines.size(), max_lines);
  lines_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    lines_.push_back(trim ? Trim(lines[i]) : lines[i]);
  }
}

namespace {
std::string SlotKey(std::string_view format, int line) {
  return std::string(format) + ":" + std::to_string(line);
}
} // namespace

void CarryText(SessionInfo& session, std::string_view format, int line, std::string text) {
  session.drop.Carried[SlotKey(format, line)] = std::move(text);
}

void CarryNumber(SessionInfo& session, std::string_view format, int line, std::string_view text) {
  // Stores the parsed value, not the text: " 042" goes back as "42", and text without a number as
  // "0".
  session.drop.Carried[SlotKey(format, line)] = NumberText(Number(text));
}

std::string CarriedText(const SessionInfo& session, std::string_view format, int line) {
  // Uses find because indexing would add an empty slot, which a const session does not allow.
  const auto it = session.drop.Carried.find(SlotKey(format, line));
  return it == session.drop.Carried.end() ? std::string() : it->second;
}

std::string CarriedNumber(const SessionInfo& session, std::string_view format, int line) {
  const auto it = session.drop.Carried.find(SlotKey(format, line));
  return it == session.drop.Carried.end() ? std::string("0") : it->second;
}

} // namespace door::drop
