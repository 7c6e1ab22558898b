// The game's test context: a door wired to the test doubles (headless console, a clock the test
// moves, a recording link, real files in a temporary folder of its own), a
// seeded generator and the game record, with a remote ANSI colour caller "John Smith" of the
// "Night Owl" BBS whose typing arrives on the link. Rows and columns count from 1.
#pragma once

#include "door/testing/test_door.h"
#include "game/game.h"
#include "game/player_file.h"
#include "game/stable_file.h"
#include "platform/random.h"
#include "platform/screen/cp437.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game::testing {

struct TestGame : door::testing::TestDoor {
  platform::SeededRandom random;
  Game game{door, random, {}};
  GameState& state = game.state;

  explicit TestGame(std::uint32_t seed = 20261220u,
                    const door::testing::TestDoorOptions& options = {})
      : door::testing::TestDoor(options), random(seed) {
    session.drop.UserName = "John Smith";
    session.names.BbsName = "Night Owl";
    session.names.GameTitle = "RACELOT";
    session.names.GameFileName = "RACELOT";
    session.names.GameVersion = " 1.0";
    session.time.MinutesLeft = 60;
    session.time.LogonMinutesLeft = 60;
    session.time.TimeAllowed = 60;
    session.time.StartMinute = session.time.LogonMinute = 14 * 60 + 5; // the fake clock's 14:05
    state.DailyRaceLimit = 5;
    state.TrackCondition = " FAST!";
    state.MenuItems = {"}P}lay RACELOT", "}B}uy a Race Horse", "}V}iew Scores",
                       "}I}nstructions", "}A}bout RACELOT",    "}Q}uit to BBS"};
  }

  // What the caller types, delivered in order as the door reads.
  void Type(const std::string& keys) { link.Receive(keys); }

  // Runs the body until the session ends and returns the exit mode; "none" when the body returned
  // by itself. Once the caller's typing has run out, the sysop's end key (F8) ends the session
  // after a while, leaving the screen as the last prompt left it.
  std::string RunUntilSessionEnds(const std::function<void()>& body) {
    keyboard.Type(platform::ExtendedKey(platform::scan::kF8), 200000);
    try {
      body();
    } catch (const door::SessionEnd& end) {
      return std::string(end.mode());
    }
    return "none";
  }

  std::string Row(int row) const { return console.Screen().RowText(row); }
  // Characters from..to of a row (UTF-8).
  std::string Cells(int row, int from, int to) const;
  unsigned char Attr(int row, int col) const { return console.Screen().CellAt(row, col).attr; }

  void WriteStable(const std::vector<HorseRecord>& horses) const;
  std::string StableBytes() const { return dir.Read(std::string(kStableFileName)); }
  void WritePlayers(const std::vector<PlayerRecord>& players, const std::string& tail = "") const;
  std::string PlayerBytes() const { return dir.Read(std::string(kPlayerFileName)); }
};

// A stable of `count` horses "Horse 1", "Horse 2", ... owned by "Blue Ridge Stables".
std::vector<HorseRecord> NumberedStable(int count);

inline std::string TestGame::Cells(int row, int from, int to) const {
  std::string out;
  for (int col = from; col <= to; ++col) {
    out += cp437::ToUtf8(console.Screen().CellAt(row, col).ch);
  }
  return out;
}

inline void TestGame::WriteStable(const std::vector<HorseRecord>& horses) const {
  std::string bytes;
  for (const HorseRecord& horse : horses) {
    const HorseRecordBytes record = EncodeHorseRecord(horse);
    bytes.append(record.data(), record.size());
  }
  dir.Write(std::string(kStableFileName), bytes);
}

inline void TestGame::WritePlayers(const std::vector<PlayerRecord>& players,
                                   const std::string& tail) const {
  std::string bytes;
  for (const PlayerRecord& player : players) {
    const PlayerRecordBytes record = EncodePlayerRecord(player);
    bytes.append(record.data(), record.size());
  }
  dir.Write(std::string(kPlayerFileName), bytes + tail);
}

inline std::vector<HorseRecord> NumberedStable(int count) {
  std::vector<HorseRecord> horses;
  for (int n = 1; n <= count; ++n) {
    horses.push_back(
        {"Horse " + std::to_string(n), "Blue Ridge Stables", "No Threat", " " + std::to_string(n)});
  }
  return horses;
}

} // namespace game::testing
