// Every drop-file parser meets files it was not made for: short, long, blank, binary. It may
// refuse them with a run-time error but must never read outside its input.
#include "door/session/drop_door32.h"
#include "door/session/drop_doorsys.h"
#include "door/session/drop_dorinfo.h"
#include "door/session/drop_pcboard_internal.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <random>

namespace door {
namespace {

const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// Lines made of the characters the parsers look for, mixed with any byte.
std::vector<std::string> GarbageLines(std::mt19937& random) {
  static constexpr char kInteresting[] = " 0123456789-.:,/;COMLAabYN#";
  std::vector<std::string> lines(random() % 60);
  for (std::string& line : lines) {
    line.resize(random() % 40);
    for (char& c : line) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                            : kInteresting[random() % (sizeof kInteresting - 1)];
    }
  }
  return lines;
}

template <typename Parse> void Survives(Parse parse) {
  try {
    parse();
  } catch (const platform::RuntimeError&) {
    // a refusal is fine
  }
}

TEST(DropGarbage, TextParsersAndTheirWritersTakeAnyLines) {
  std::mt19937 random(1994);
  for (int round = 0; round < 1000; ++round) {
    const auto lines = GarbageLines(random);
    SessionInfo s;
    Survives([&] { ParseDoorSys(s, lines, kNow); });
    FormatDoorSys(s);
    Survives([&] { ParseUserinfo(s, lines); });
    FormatUserinfo(s);
    Survives([&] { ParseCallinfo(s, lines); });
    FormatCallinfo(s);
    Survives([&] { ParseDorinfo(s, lines, lines.empty() ? "" : lines[0], kNow); });
    FormatDorinfo(s);
    Survives([&] { ParseSfdoors(s, lines, kNow); });
    FormatSfdoors(s);
    Survives([&] { ParseTribbs(s, lines, kNow); });
    FormatTribbs(s);
    Survives([&] { ParseGtuser(s, lines, kNow); });
    Survives([&] { ParseDoor32(s, lines, kNow); });
  }
}

TEST(DropGarbage, RecordParsersTakeAnyBytes) {
  std::mt19937 random(1995);
  for (int round = 0; round < 1000; ++round) {
    RecordBytes record(random() % 420);
    for (auto& b : record) {
      b = static_cast<std::uint8_t>(random() % 256);
    }
    SessionInfo s;
    Survives([&] { ParsePcboardSys(s, record, kPcboardSysKind); });
    Survives([&] { ParsePcbUser(s, record, kPcboardSysKind); });
    Survives([&] { ParseUsersSys(s, record); });
    Survives([&] { FormatPcbUser(s, kPcboardSysErrorLine); });
    FormatPcboardSys(s, kPcboardSysKind);
    FormatUsersSys(s, kNow);
    ExpireDayNumber(std::string(record.begin(),
                                record.begin() + static_cast<std::ptrdiff_t>(record.size() % 7)));
  }
}

} // namespace
} // namespace door
