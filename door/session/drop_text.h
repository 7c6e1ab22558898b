// Reading and writing rules shared by the drop-file formats: the lenient number parse of BBS
// numbers, blank trimming, BASIC-style substrings (positions count from 1 and never run past the
// text), the clock texts the readers put into the session, and the carried-line slots.
#pragma once

#include "door/core/session_info.h"
#include "platform/clock.h"
#include "platform/text/ascii.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door::drop {

// Leading blanks skipped, an optional sign, the digits and an optional fraction at the start of
// the text; the rest is ignored. No number gives 0; a fraction is rounded to the nearest whole
// number (halves to even); values beyond 32 bits are held at the 32-bit limits.
std::int32_t Number(std::string_view text);
// The same for the door's int fields.
inline int IntNumber(std::string_view text) {
  return static_cast<int>(Number(text));
}
// True when the text, blanks aside, is a whole decimal number with an optional "-".
bool IsWholeNumber(std::string_view text);

// Drop-file fields are padded with spaces only.
using ascii::Trim;
using ascii::TrimLeft;
using ascii::TrimRight;
using ascii::Upper;

// Substrings by position from 1, cut to the text: Mid("COM1:", 4) is "1:".
std::string Left(std::string_view text, std::size_t count);
std::string Right(std::string_view text, std::size_t count);
std::string Mid(std::string_view text, std::size_t start, std::size_t count = std::string::npos);

// Plain decimal without blanks ("-" before negative values).
std::string NumberText(std::int64_t value);
// The signed form: one leading blank for zero and positive values.
std::string SignedNumberText(std::int64_t value);
inline std::string YesNo(bool flag) {
  return flag ? "Y" : "N";
}

// The clock as HH:MM, and today as MM-DD-YY.
std::string ClockHhMm(const platform::LocalTime& now);
std::string TodayMmDdYy(const platform::LocalTime& now);
// Minutes since midnight of an HH:MM text: its first two characters as hours, its last two as
// minutes.
int MinuteOfHhMm(std::string_view hhmm);
// The logon time from the clock: LogonTime = HH:MM, LogonMinute from it.
void LogonFromClock(SessionInfo& session, const platform::LocalTime& now);

// The COM port number of a text such as "COM1:" (the number after its first three characters).
int ComPortOf(std::string_view text);

// A drop file's line without what some BBS programs leave at its end: every CR there belongs
// to the line end (a Windows program writing CR LF through a text-mode stream gives CR CR LF),
// and NUL bytes that pad the line in place of blanks read as blanks.
std::string DropLineText(std::string_view raw);

// A text drop file's bytes as its reader takes them: the lines up to the first Ctrl-Z (the DOS
// end of file), each as DropLineText gives it, and the cut when the BBS wrote more after it.
struct DropFileText {
  std::vector<std::string> lines;
  DropFileCut cut;
};
DropFileText SplitDropFile(std::string_view bytes);
// The bytes that replace a text drop file: the writer's lines, each ended by CR LF. With a cut,
// the lines up to it only (a line the writer has none for, as read), the one the Ctrl-Z stands
// on without its end when the Ctrl-Z is within it, then the bytes from the Ctrl-Z on as they
// stood.
std::string DropFileBytes(std::vector<std::string> lines, const DropFileCut& cut);

// A text file's lines as a reader sees them: at most `max_lines`, each trimmed unless `trim` is
// false. Lines are numbered from 1; a line the file does not have is absent, not empty.
class DropLines {
public:
  DropLines(const std::vector<std::string>& lines, std::size_t max_lines, bool trim = true);
  bool Has(std::size_t line) const { return line >= 1 && line <= lines_.size(); }
  const std::string& operator[](std::size_t line) const { return lines_.at(line - 1); }
  std::size_t size() const { return lines_.size(); }

private:
  std::vector<std::string> lines_;
};

// Carried slots: lines a reader keeps only so that its writer can put them back ("DOOR.SYS:25").
// A slot the file did not fill reads as empty text (a carried number as "0").
void CarryText(SessionInfo& session, std::string_view format, int line, std::string text);
void CarryNumber(SessionInfo& session, std::string_view format, int line, std::string_view text);
std::string CarriedText(const SessionInfo& session, std::string_view format, int line);
std::string CarriedNumber(const SessionInfo& session, std::string_view format, int line);

} // namespace door::drop
