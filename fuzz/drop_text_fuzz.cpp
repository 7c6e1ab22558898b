// The line-per-value drop files fed any lines. A reader may refuse a file with a run-time error;
// a file it takes is written back and read again into the same session (but for the time left and
// the dates and times of this call, which the write-back updates), and writing that session gives
// the same lines once more.
#include "door/session/drop_door32.h"
#include "door/session/drop_doorsys.h"
#include "door/session/drop_dorinfo.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/session_dump.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

struct Format {
  std::function<void(door::SessionInfo&, const std::vector<std::string>&)> parse;
  // Empty for the formats that are never written back.
  std::function<std::vector<std::string>(const door::SessionInfo&)> format;
};

Format FormatFor(unsigned selector, const std::string& dorinfo_path) {
  switch (selector % 8) {
  case 0:
    return {[](auto& s, const auto& l) { door::ParseDoorSys(s, l, kNow); }, door::FormatDoorSys};
  case 1:
    return {[](auto& s, const auto& l) { door::ParseUserinfo(s, l); }, door::FormatUserinfo};
  case 2:
    return {[](auto& s, const auto& l) { door::ParseCallinfo(s, l); }, door::FormatCallinfo};
  case 3:
    return {
        [dorinfo_path](auto& s, const auto& l) { door::ParseDorinfo(s, l, dorinfo_path, kNow); },
        door::FormatDorinfo};
  case 4:
    return {[](auto& s, const auto& l) { door::ParseSfdoors(s, l, kNow); }, door::FormatSfdoors};
  case 5:
    return {[](auto& s, const auto& l) { door::ParseTribbs(s, l, kNow); }, door::FormatTribbs};
  case 6:
    return {[](auto& s, const auto& l) { door::ParseGtuser(s, l, kNow); }, {}};
  default:
    return {[](auto& s, const auto& l) { door::ParseDoor32(s, l, kNow); }, {}};
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned selector = input.Byte();
  const bool fossil = input.Byte() % 2 == 1;
  const std::string dorinfo_path =
      "DORINFO" + std::string(1, static_cast<char>(input.Byte())) + ".DEF";
  const auto lines = fuzz::LinesOf(input.Rest());
  const Format format = FormatFor(selector, dorinfo_path);

  door::SessionInfo as_read;
  as_read.connection.UseFossil = fossil;
  try {
    format.parse(as_read, lines);
  } catch (const platform::RuntimeError&) {
    return 0; // refused: fine
  }
  if (!format.format) {
    return 0;
  }
  // The round trip starts from the file cut or padded with empty lines to the length the writer
  // gives it. Known and left as they are: a line missing at the end of a short file reads
  // differently from the empty line the write-back puts in its place (DORINFO1.DEF without line
  // 10 has no colour, with an empty one it has; DOOR.SYS without line 1 is not local, with an
  // empty one it is); and a DOOR.SYS with an empty line 33 or 34 goes back in its short form,
  // without the lines after it.
  std::vector<std::string> padded = lines;
  padded.resize(format.format(as_read).size());
  door::SessionInfo first;
  first.connection.UseFossil = fossil;
  try {
    format.parse(first, padded);
  } catch (const platform::RuntimeError&) {
    return 0;
  }
  // The status line's first pass: all the time handed over is left.
  first.time.MinutesLeft = first.time.LogonMinutesLeft;
  const auto written = format.format(first);
  door::SessionInfo second;
  second.connection.UseFossil = fossil;
  format.parse(second, written); // a file the door wrote is never refused
  const std::string a = fuzz::Dump(first, fuzz::kHandedBackFields);
  const std::string b = fuzz::Dump(second, fuzz::kHandedBackFields);
  if (a != b) {
    std::fprintf(stderr, "format %u: %s\n", selector % 8, fuzz::FirstDifference(a, b).c_str());
  }
  FUZZ_CHECK(a == b);
  second.time.MinutesLeft = second.time.LogonMinutesLeft;
  const auto again = format.format(second);
  for (std::size_t i = 0; i < std::min(again.size(), written.size()); ++i) {
    if (again[i] != written[i] && fuzz::DateShaped(first.drop.LastDateOn)) {
      std::fprintf(stderr, "line %zu written as \"%s\", then as \"%s\"\n", i + 1,
                   written[i].c_str(), again[i].c_str());
      break;
    }
  }
  // Known and left as it is: a date of the last call that is not MM-DD-YY or MM/DD/YY is
  // rewritten with more dashes on every write.
  FUZZ_CHECK(again == written || !fuzz::DateShaped(first.drop.LastDateOn));
  return 0;
}
