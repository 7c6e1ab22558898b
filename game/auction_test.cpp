// The horse auction against a headless screen, a scripted caller and a real stable file.
#include "game/menu_actions.h"

#include "door/testing/test_door.h"
#include "game/game_text.h"
#include "game/stable_file.h"
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

namespace {

using game::HorseRecord;

// Pads each field to its width in the record, so a horse built here equals the same horse read
// back from the file: "MARY" becomes four letters and 16 blanks.
HorseRecord Horse(const std::string& name, const std::string& owner) {
  return {game::FitText(name, 20), game::FitText(owner, 20), game::FitText("2nd", 10),
          game::WinsText(3)};
}

// The member order matters: game holds references to t.door and random, so both are declared, and
// so built, before it.
struct Auction {
  door::testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  platform::SeededRandom random;
  game::Game game{t.door, random, {}};

  // The tests call HorseAuction directly, without the start-up that would set the caller and the
  // game's names, so they are filled in here.
  explicit Auction(std::uint32_t seed = 1, const std::string& user = "JOHN") : random(seed) {
    t.session.drop.UserName = user;
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
  }
  // Lays the encoded records end to end with no separator, so a horse's index in the vector is
  // also its place in the file.
  void WriteStable(const std::vector<HorseRecord>& horses) {
    std::string bytes;
    for (const HorseRecord& horse : horses) {
      const game::HorseRecordBytes record = game::EncodeHorseRecord(horse);
      bytes.append(record.data(), record.size());
    }
    t.dir.Write("RACELOT.DAT", bytes);
  }
  std::vector<HorseRecord> Stable() { return game::ParseStable(t.dir.Read("RACELOT.DAT")); }
  std::string Row(int row) { return t.console.Screen().RowText(row); }
  // Looks at one cell by its column, counted from 1. A position found in Row counts bytes from 0,
  // and a frame character such as │ takes three bytes in UTF-8, so the two differ on rows with a
  // frame.
  std::string Glyph(int row, int col) {
    return cp437::ToUtf8(t.console.Screen().CellAt(row, col).ch);
  }
  // Searches row by row, so a text that runs over the end of a row is not found.
  bool ScreenHas(const std::string& text) {
    for (int row = 1; row <= 23; ++row) {
      if (Row(row).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

TEST(HorseAuction, ACallerWithLessThan2000IsTurnedAway) {
  Auction a;
  a.game.state.Cash = 1999;
  a.t.link.Receive("\r");
  game::HorseAuction(a.game); // no stable file: it is not even opened
  EXPECT_NE(a.Row(12).find("Sorry, You need at least $2000 to be eligible to buy a horse."),
            std::string::npos);
  EXPECT_NE(a.Row(14).find("Keep playing those ponies!"), std::string::npos);
  EXPECT_EQ(a.game.state.Cash, 1999);
}

// JOHN owns JOHNSON's horse and, case-blind, john's: whatever the draws, only MARY's is offered.
TEST(HorseAuction, ExactlyTwoThousandBuysTheOnlyHorseNotOwnedAndWritesItBack) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Auction a(seed);
    // JOHN fits the first four letters of JOHNSON, and john once case is ignored; both must count
    // as the caller's own, which leaves only the second record for sale.
    const std::vector<HorseRecord> stable = {Horse("Thunder", "JOHNSON"),
                                             Horse("Lightning", "MARY"), Horse("Comet", "john")};
    a.WriteStable(stable);
    a.game.state.Cash = 2000;
    a.t.link.Receive("xY"); // any other key asks again
    game::HorseAuction(a.game);

    // The price is $1500, so 2000 leaves 500.
    EXPECT_EQ(a.game.state.Cash, 500);
    const std::vector<HorseRecord> after = a.Stable();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(game::EncodeHorseRecord(after[0]), game::EncodeHorseRecord(stable[0]));
    EXPECT_EQ(after[1].Owner, "JOHN                ");
    EXPECT_EQ(after[1].Name, stable[1].Name);
    EXPECT_EQ(after[1].Wins, stable[1].Wins);
    EXPECT_EQ(game::EncodeHorseRecord(after[2]), game::EncodeHorseRecord(stable[2]));

    // The data row with the new owner over the old, the cash, the price box and the farewell.
    EXPECT_EQ(a.Row(10).find("  │ 1 │ Lightning"), 0u);
    EXPECT_NE(a.Row(10).find(game::FitText("Lightning", 20) + "  │ " + game::FitText("JOHN", 20) +
                             "   │ 2nd"),
              std::string::npos);
    // The line is cleared first: from $2000 on hand nothing of the longer old line stays.
    const std::string cash_line = a.Row(13);
    // The new text is 23 characters long; from its end to the end of the row there must be nothing
    // but blanks.
    EXPECT_EQ(cash_line.substr(cash_line.find_first_not_of(' ')),
              "You have $ 500 on hand!" +
                  std::string(cash_line.size() - 23 - cash_line.find_first_not_of(' '), ' '));
    EXPECT_NE(a.Row(16).find("█   SOLD!    █"), std::string::npos);
    EXPECT_EQ(a.Row(19).find("Thank you! Returning to Menu...."), 24u);
  }
}

TEST(HorseAuction, TheOfferTableIsSeventySevenColumnsWide) {
  Auction a;
  a.WriteStable({Horse("Lightning", "MARY")});
  a.game.state.Cash = 5000;
  a.t.link.Receive("n");
  game::HorseAuction(a.game);

  EXPECT_NE(a.Row(6).find("│                    -=≡[ HORSE AUCTION INFORMATION ]≡=-"),
            std::string::npos);
  EXPECT_NE(a.Row(8).find("│ # │ HORSE NAME            │ HORSE OWNER NAME       │ LAST FINISH "
                          "│ WINS │"),
            std::string::npos);
  // Indexed by row - 5: entry 0 is the top corner on row 5, entry 2 the divider on row 7 and entry
  // 6 the bottom corner on row 11.
  const std::string right_edge[] = {"┐", "│", "┤", "│", "│", "│", "┘"};
  for (int row = 5; row <= 11; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(a.Glyph(row, 3), row == 5 ? "┌" : row == 7 ? "├" : row == 11 ? "└" : "│");
    EXPECT_EQ(a.Glyph(row, 77), right_edge[row - 5]);
    EXPECT_EQ(a.Glyph(row, 78), " ");
  }
  // Fields of the data row: name 9-28, owner 33-52 (with its padding), last finish 58-67.
  EXPECT_EQ(a.Glyph(10, 9), "L");
  EXPECT_EQ(a.Glyph(10, 33), "M");
  EXPECT_EQ(a.Glyph(10, 58), "2");
  EXPECT_NE(a.Row(16).find("█ COST $1500 █"), std::string::npos);
  EXPECT_EQ(a.Glyph(19, 24), "D");
  // Declined: nothing changes.
  EXPECT_EQ(a.Stable()[0].Owner, game::FitText("MARY", 20));
  EXPECT_EQ(a.game.state.Cash, 5000);
}

TEST(HorseAuction, ACallerWhoOwnsEveryHorseFindsNoneForSale) {
  Auction a(3, "John Smith");
  // All three spellings equal the caller's name once case is ignored, so no draw can find a horse
  // to offer and the auction has to end without one.
  const std::vector<HorseRecord> stable = {Horse("Thunder", "JOHN SMITH"),
                                           Horse("Lightning", "john smith"),
                                           Horse("Comet", "John Smith")};
  a.WriteStable(stable);
  const std::string before = a.t.dir.Read("RACELOT.DAT");
  a.game.state.Cash = 3000;
  a.t.link.Receive("\r");
  game::HorseAuction(a.game);
  EXPECT_NE(a.Row(12).find("Sorry, there are no horses For Sale today!"), std::string::npos);
  EXPECT_FALSE(a.ScreenHas("HORSE AUCTION INFORMATION"));
  EXPECT_EQ(a.t.dir.Read("RACELOT.DAT"), before);
  EXPECT_EQ(a.game.state.Cash, 3000);
}

TEST(HorseAuction, ANameLongerThanTheOwnerFieldOwnsNothingAndIsCutWhenItBuys) {
  const std::string name = "ABCDEFGHIJKLMNOPQRSTU"; // 21 characters
  Auction a(1, name);
  // The owner field holds only the first 20 of the name's 21 characters, so it cannot match the
  // full name and the horse is offered to its own namesake.
  a.WriteStable({Horse("Thunder", name.substr(0, 20))});
  a.game.state.Cash = 2000;
  a.t.link.Receive("y");
  game::HorseAuction(a.game);
  // The purchase writes the same 20 characters back, so the owner looks unchanged; it is the cash,
  // 2000 less 1500, that proves the sale.
  EXPECT_EQ(a.Stable()[0].Owner, name.substr(0, 20));
  EXPECT_EQ(a.game.state.Cash, 500);
}

} // namespace
