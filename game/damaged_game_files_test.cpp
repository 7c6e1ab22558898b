// The game's own files arriving broken: the player file, the stable file, the score file and the
// plain bulletin, each empty, cut in the middle of a record or line, all NUL bytes or with a
// huge line. A caller plays a visit (a race, the scores, quit) through the whole door; the door
// goes on or ends through the error exit with a fitting code and one error-log line. Either way
// it never fails as a program, and it leaves the game's files well-formed: whole player records
// with the caller once, the stable's records all there, a score file the door reads again.
#include "door/bulletins/top_ten.h"
#include "door/session/damage_support.h"
#include "game/game_main.h"
#include "game/game_test_fixture.h"
#include "game/leaving.h"

#include <gtest/gtest.h>

#include <set>

namespace game {
namespace {

using door::testing::Damage;
using door::testing::Ending;

const std::string kDorinfo =
    "Night Owl\r\nSam\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOHN\r\n"
    "SMITH\r\nAnytown\r\n1\r\n100\r\n60\r\n-1\r\n";
const std::string kConfig = "DORINFO1.DEF\r\nNight Owl\r\nSam\r\nSysop\r\n5\r\n";

std::string Record(const PlayerRecord& record) {
  const auto bytes = EncodePlayerRecord(record);
  return {bytes.data(), bytes.size()};
}

std::string Players() {
  return Record({"ALICE", 2500, "01-27-1994", 2}) + Record({"JOHN SMITH", 800, "01-27-1994", 1}) +
         Record({"BOB", 40, "01-28-1994", 5});
}

std::string Stable() {
  std::string bytes;
  for (const HorseRecord& horse : testing::NumberedStable(12)) {
    const auto record = EncodeHorseRecord(horse);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

std::string ScoreFile() {
  std::string text = "RACELOT.BLT\r\n 2500 ,Alice\r\n 800 ,John Smith\r\n 40 ,Bob\r\n";
  for (int i = 0; i < 7; ++i) {
    text += "0,NO NAME\r\n";
  }
  return text;
}

std::string PlainBulletin() {
  std::string text = "\r\n          RACELOT Top Ten\r\n\r\n";
  for (int i = 1; i <= 10; ++i) {
    text += "  " + std::to_string(i) + ".  NO NAME   0\r\n";
  }
  return text;
}

// One visit of the caller: the terminal answers the ANSI check, then the caller presses Enter
// at the title and the payday news, races once (horse 1, $10), declines another race, views the
// scores and quits. Keys that meet another prompt than meant are answered there as invalid.
Ending Visit(testing::TestGame& t) {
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

// The game's files as the door leaves them are well-formed.
void ExpectGameFilesWellFormed(testing::TestGame& t, std::string_view stable_before,
                               const Ending& ending) {
  const std::string players = t.PlayerBytes();
  int john = 0;
  for (std::size_t at = 0; at + kPlayerRecordSize <= players.size(); at += kPlayerRecordSize) {
    const PlayerRecord record = DecodePlayerRecord(std::string_view(players).substr(at));
    john += record.Name.starts_with("JOHN SMITH ");
  }
  if (ending.kind == Ending::kWrittenBack) {
    EXPECT_EQ(john, 1) << "the caller's ledger is saved once";
  }
  EXPECT_LE(john, 1);
  EXPECT_EQ(t.StableBytes().size(), stable_before.size()) << "horses are never added or removed";

  std::string bulletin;
  door::TopTen entries;
  const auto lines = t.files->ReadLines("RACELOT.BUL");
  if (ending.kind == Ending::kWrittenBack) {
    ASSERT_NO_THROW(door::ParseScoreFile(lines, bulletin, entries));
    for (std::size_t i = 1; i < entries.size(); ++i) {
      EXPECT_GE(entries[i - 1].score, entries[i].score);
    }
  }
}

struct GameFile {
  std::string name;
  std::string good;
};

TEST(DamagedGameFiles, AVisitEndsCleanlyWhateverFileIsBroken) {
  const std::vector<GameFile> files = {
      {std::string(kPlayerFileName), Players()},
      {std::string(kStableFileName), Stable()},
      {"RACELOT.BUL", ScoreFile()},
      {"RACELOT.BLT", PlainBulletin()},
  };
  for (const GameFile& damaged : files) {
    for (const Damage damage : door::testing::kAllDamages) {
      SCOPED_TRACE(damaged.name + " " + door::testing::DamageName(damage));
      testing::TestGame t;
      t.dir.Write("RACELOT.CFG", kConfig);
      t.dir.Write("DORINFO1.DEF", kDorinfo);
      for (const GameFile& file : files) {
        t.dir.Write(file.name,
                    &file == &damaged ? door::testing::Damaged(file.good, damage) : file.good);
      }
      const std::string stable_before = t.StableBytes();
      const auto before = door::testing::FolderFiles(t.dir.path());
      const Ending ending = Visit(t);
      // Races before the error rightly changed the stable: only the broken file must stay.
      door::testing::ExpectCleanEnd(ending, t.dir.path(), before, {damaged.name});
      ExpectGameFilesWellFormed(t, stable_before, ending);
    }
  }
}

} // namespace
} // namespace game
