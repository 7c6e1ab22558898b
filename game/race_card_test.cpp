// The play activity's card: frame, runners, odds and the official program.
#include "game/race_card_internal.h"

#include "game/game_test_fixture.h"
#include "game/game_text.h"
#include "platform/runtime_error.h"
#include "platform/text/fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace game {
namespace {

using testing::TestGame;

using ascii::Repeat;

// Seven records share five names: records 6 and 7 repeat 1 and 2. A draw that compared record
// numbers instead of names could put the same horse in twice, and over forty seeds that would show
// up as fewer than five names.
TEST(DrawRunners, FiveDifferentHorsesByName) {
  std::vector<HorseRecord> stable = testing::NumberedStable(5);
  stable.push_back(stable[0]); // the same name twice
  stable.push_back(stable[1]);
  std::set<int> records_seen;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    TestGame t(seed);
    DrawRunners(t.game, stable);
    std::set<std::string> names;
    for (const RaceEntry& entry : t.state.Entries) {
      names.insert(entry.Horse.Name);
      records_seen.insert(entry.RecordNo);
      // The record number must point at the horse that was drawn, because settlement writes the
      // result to that record.
      ASSERT_EQ(entry.Horse.Name, stable[static_cast<std::size_t>(entry.RecordNo - 1)].Name);
    }
    ASSERT_EQ(names.size(), 5u) << "seed " << seed;
  }
  EXPECT_EQ(records_seen.size(), 7u); // every record can be drawn
}

// Reaches the same message in three ways. The last case has enough records but too few names, so a
// check on the record count alone would let it through.
TEST(PlayRaces, AStableWithoutFiveDifferentNamesShowsAMessageInsteadOfRacing) {
  struct Case {
    const char* name;
    int horses;
    bool duplicate;
  };
  const Case cases[] = {
      {"empty", 0, false}, {"four horses", 4, false}, {"five records, four names", 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame t;
    t.state.Cash = 1000;
    std::vector<HorseRecord> stable = testing::NumberedStable(c.horses);
    if (c.duplicate) {
      stable[4].Name = stable[0].Name;
    }
    // Writes an empty file rather than none, since a missing stable is a different outcome: the
    // runtime error tested below.
    if (c.horses == 0) {
      t.dir.Write("RACELOT.DAT", "");
    } else {
      t.WriteStable(stable);
    }
    // Queued before the call, so that the prompt under the message finds its Enter waiting.
    t.Type("\r");
    PlayRaces(t.game);
    EXPECT_EQ(t.state.RacesToday, 0); // the race is not counted
    EXPECT_NE(t.Row(11).find("The stable needs at least five horses with different names"),
              std::string::npos);
    // The queued Enter is gone, so the message did wait for the caller and leaves no keystroke
    // behind for the menu.
    EXPECT_FALSE(t.link.CharWaiting());
  }
}

// Here PlayRaces must let the error out instead of showing the message for a small stable. The 13
// bytes of the second case are fewer than the 55 of one horse record.
TEST(PlayRaces, AMissingOrDamagedStableIsARuntimeError) {
  struct Case {
    const char* name;
    const char* bytes; // nullptr: no file
    int code;
  };
  const Case cases[] = {
      {"missing", nullptr, platform::error_code::kFileNotFound},
      {"shorter than one record", "Copper Kettle", platform::error_code::kInputPastEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame t;
    t.state.Cash = 1000;
    if (c.bytes != nullptr) {
      t.dir.Write("RACELOT.DAT", c.bytes);
    }
    try {
      PlayRaces(t.game);
      // Reached only when nothing was thrown; without it a quiet return would pass.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.code(), c.code);
    }
  }
}

// Calls the two drawing steps in the order PlayRaces uses. Distance and race count are set by
// hand, because the steps that normally set them are not run.
TEST(RaceCard, FrameRunnersOddsAndTheOfficialProgramCellForCell) {
  TestGame t;
  t.WriteStable(testing::NumberedStable(5));
  t.state.Cash = 1350;
  t.state.Distance = "6 Furl";
  t.state.RacesToday = 2;
  RaceCardLayout(t.game);
  ASSERT_TRUE(RaceCardPrepare(t.game));

  // A row is read as 80 cells and the card is 79 wide, hence the blank after each right-hand
  // border.
  EXPECT_EQ(t.Row(1), "┌" + Repeat("─", 77) + "┐ ");
  const std::string title = "-=≡[ Night Owl International Racecourse ]≡=-"; // 44 columns
  // The 44 columns centred on an 80-column row start at column 18, which leaves 16 blanks on the
  // left and 17 on the right inside the borders.
  EXPECT_EQ(t.Row(2), "│" + std::string(16, ' ') + title + std::string(17, ' ') + "│ ");
  EXPECT_EQ(t.Row(3), "├─[Odds]─┬─[Track]┬──────────[Last Race Results]───────┬─────[Your Bet]"
                      "───────┤ ");
  EXPECT_EQ(t.Row(8), "│ 5. 1/" + std::to_string(t.state.Odds[4]) +
                          " │  # 2   │ Welcome to a day at the races!     │ $ 1350" +
                          std::string(15, ' ') + "│ ");
  EXPECT_EQ(t.Row(9), "└────────┴────────┴────────────────────────────────────┴──────────────"
                      "────────┘ ");
  EXPECT_EQ(t.Cells(4, 11, 18), "  FAST! ");
  EXPECT_EQ(t.Cells(6, 11, 18), " 6 Furl ");
  // An attribute holds the background in its high four bits and the foreground in the low four:
  // 0x1B is colour 11 on 1.
  EXPECT_EQ(t.Attr(1, 1), 0x1B);  // the frame: bright cyan on blue
  EXPECT_EQ(t.Attr(2, 30), 0x1C); // the title: bright red on blue
  EXPECT_EQ(t.Attr(3, 5), 0x1D);  // "Odds" in magenta
  EXPECT_EQ(t.Attr(4, 12), 0x1F);

  std::set<std::string> names;
  for (int k = 1; k <= kRunners; ++k) {
    SCOPED_TRACE(k);
    const auto index = static_cast<std::size_t>(k - 1);
    const int odds = t.state.Odds[index];
    // Odds outside 1 to 9 would break the one-digit column that the row checks below count on.
    ASSERT_GE(odds, 1);
    ASSERT_LE(odds, 9);
    EXPECT_EQ(t.Cells(3 + k, 2, 9), " " + std::to_string(k) + ". 1/" + std::to_string(odds) + " ");
    const HorseRecord& horse = t.state.Entries[index].Horse;
    names.insert(horse.Name);
    const std::string name = FitText(horse.Name, 20);
    EXPECT_EQ(t.Row(15 + k), "│ " + std::to_string(k) + " │ " + name +
                                 " │ Blue Ridge Stables    │ No Threat   │" + horse.Wins + " │ 1/" +
                                 std::to_string(odds) + " │ ");
    // The program number doubles as the background colour, so runner 3 gives 0x3F.
    EXPECT_EQ(t.Attr(15 + k, 1), 0x0F | (k << 4)); // blue, green, cyan, red, magenta
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(t.Row(11), "┌" + Repeat("─", 77) + "┐ ");
  EXPECT_EQ(t.Row(12), "│ Race # 2" + std::string(16, ' ') + "-=≡[ OFFICIAL PROGRAM ]≡=-" +
                           std::string(19, ' ') + "6 Furl │ ");
  EXPECT_EQ(t.Row(14), "│ # │ HORSE NAME           │ HORSE OWNER NAME      │ LAST FINISH │ WINS "
                       "│ ODDs│ ");
  EXPECT_EQ(t.Row(21), "└" + Repeat("─", 77) + "┘ ");
  EXPECT_EQ(t.Attr(12, 3), 0x7E); // race number in yellow on white
  EXPECT_EQ(t.Attr(14, 3), 0x7E); // column headings in yellow
  EXPECT_EQ(t.Attr(11, 1), 0x7F);
}

// Braces are colour codes in the frame's own texts, so names wrapped in them show whether an entry
// line is printed raw. Acted on, they would vanish and shift the columns after them.
TEST(RaceCard, NamesAreShownAsStoredWithoutColourCodes) {
  TestGame t;
  std::vector<HorseRecord> stable = testing::NumberedStable(5);
  for (HorseRecord& horse : stable) {
    horse.Name = "{" + horse.Name + "}";
  }
  t.WriteStable(stable);
  RaceCardLayout(t.game);
  ASSERT_TRUE(RaceCardPrepare(t.game));
  // The name starts at column 7 of the first entry line, so the first cell compared is the opening
  // brace itself.
  EXPECT_EQ(t.Cells(16, 7, 15), t.state.Entries[0].Horse.Name.substr(0, 9));
  // Still bright white on blue: the brace has not switched the colour.
  EXPECT_EQ(t.Attr(16, 7), 0x1F);
}

} // namespace
} // namespace game
