// The game's own files arriving broken: the player file, the stable file, the score file and the
// plain bulletin, each empty, cut in the middle of a record or line, all NUL bytes or with a
// huge line. A caller plays a visit (a race, the scores, quit) through the whole door; the door
// goes on or ends through the error exit with a fitting code and one error-log line. Either way
// it never fails as a program, and it leaves the game's files well-formed: whole player records
// with the caller once, the stable's records all there, a score file the door reads again.
#include "door/bulletins/top_ten.h"
#include "game/ledger.h"
#include "game/visit_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace game {
namespace {

using door::testing::Damage;
using door::testing::Ending;
using testing::PlainBulletin;
using testing::Players;
using testing::ScoreFile;
using testing::Stable;
using testing::Visit;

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

// The visit the broken-file cases repeat: with sound files the caller races once and quits.
TEST(DamagedGameFiles, WithSoundFilesTheVisitRacesAndQuits) {
  testing::TestGame t;
  testing::WriteVisitFiles(t.dir.path());
  const Ending ending = Visit(t);
  EXPECT_EQ(ending.kind, Ending::kWrittenBack) << door::testing::Describe(ending);
  const std::string players = t.PlayerBytes();
  const int slot = FindPlayer(players, NameKey("John Smith"));
  ASSERT_GT(slot, 0);
  const PlayerRecord john = DecodePlayerRecord(
      std::string_view(players).substr(static_cast<std::size_t>(slot - 1) * kPlayerRecordSize));
  EXPECT_EQ(john.RacesToday, 1);
  EXPECT_NE(t.StableBytes(), Stable()) << "the race wrote its runners back";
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
      t.dir.Write("RACELOT.CFG", testing::kConfig);
      t.dir.Write("DORINFO1.DEF", testing::kDorinfo);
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
