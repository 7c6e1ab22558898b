// A caller's whole visit through the door, for the tests of broken files and machine faults: a
// DORINFO1.DEF caller "John Smith" with the game's files (three players, twelve horses, a score
// file and its plain bulletin), and a run from door start-up to exit that tells how it ended.
#pragma once

#include "door/session/damage_support.h"
#include "game/game_main.h"
#include "game/game_test_fixture.h"
#include "game/leaving_internal.h"

#include <string>

namespace game::testing {

inline const std::string kDorinfo =
    "Night Owl\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOHN\r\n"
    "SMITH\r\nAnytown\r\n1\r\n100\r\n60\r\n-1\r\n";
inline const std::string kConfig = "DORINFO1.DEF\r\nNight Owl\r\nSam\r\nSysop\r\n5\r\n";

inline std::string Record(const PlayerRecord& record) {
  const auto bytes = EncodePlayerRecord(record);
  return {bytes.data(), bytes.size()};
}

inline std::string Players() {
  return Record({"ALICE", 2500, "01-27-1994", 2}) + Record({"JOHN SMITH", 800, "01-27-1994", 1}) +
         Record({"BOB", 40, "01-28-1994", 5});
}

inline std::string Stable() {
  std::string bytes;
  for (const HorseRecord& horse : NumberedStable(12)) {
    const auto record = EncodeHorseRecord(horse);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

inline std::string ScoreFile() {
  std::string text = "RACELOT.BLT\r\n 2500 ,Alice\r\n 800 ,John Smith\r\n 40 ,Bob\r\n";
  for (int i = 0; i < 7; ++i) {
    text += "0,NO NAME\r\n";
  }
  return text;
}

inline std::string PlainBulletin() {
  std::string text = "\r\n          RACELOT Top Ten\r\n\r\n";
  for (int i = 1; i <= 10; ++i) {
    text += "  " + std::to_string(i) + ".  NO NAME   0\r\n";
  }
  return text;
}

// One visit of the caller: the terminal answers the ANSI check, then the caller presses Enter
// at the title and the payday news, races once (horse 1, $10), declines another race, views the
// scores and quits. Keys that meet another prompt than meant are answered there as invalid.
inline door::testing::Ending Visit(TestGame& t) {
  t.link.Close();
  t.link.Receive("\x1b[1;1R", 1000);
  t.link.Receive("\r\rP1\r10\rNVY\r\rQ", 3000);
  // When the typing is used up the inactivity guard ends the visit.
  return door::testing::RunDoor(t.door, [&] {
    try {
      GameMain(t.game, "RACELOT.CFG");
    } catch (const door::SessionEnd&) {
      SaveLedgerOnSessionEnd(t.game);
      throw;
    }
  });
}

// The door's folder filled for a visit.
inline void WriteVisitFiles(const std::filesystem::path& folder) {
  const std::pair<const char*, std::string> files[] = {
      {"RACELOT.CFG", kConfig},          {"DORINFO1.DEF", kDorinfo},
      {"RACELOT.USR", Players()},        {"RACELOT.DAT", Stable()},
      {"RACELOT.BUL", ScoreFile()},      {"RACELOT.BLT", PlainBulletin()},
      {"RACELOTG.BLT", PlainBulletin()},
  };
  for (const auto& [name, bytes] : files) {
    std::ofstream out(folder / name, std::ios::binary);
    out << bytes;
  }
}

} // namespace game::testing
