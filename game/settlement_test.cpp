// The settlement: payout, results panel, the runners' records and the play-again question.
#include "game/settlement_internal.h"

#include "game/game_test_fixture.h"

#include "door/terminal/show_text.h"
#include "game/game_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace game {
namespace {

using testing::TestGame;

// The expected amounts are worked out in the test itself, as 10 and 20 times odds + 1 for odds of
// 1 to 9. At odds of 7 a bet of 10 brings 80, or 160 on the caller's own horse.
TEST(AmountWon, PaysTheBetTimesOddsPlusOneAndDoubleOnTheCallersOwnHorse) {
  for (int odds = 1; odds <= 9; ++odds) {
    SCOPED_TRACE(odds);
    EXPECT_EQ(AmountWon(10, odds, false), 10 * (odds + 1));
    EXPECT_EQ(AmountWon(10, odds, true), 20 * (odds + 1));
  }
  // 1000 is the largest bet the wager prompt accepts.
  EXPECT_EQ(AmountWon(1000, 9, false), 10000);
  EXPECT_EQ(AmountWon(1000, 9, true), 20000);
  EXPECT_EQ(AmountWon(0, 5, true), 0);
  // Held within 32 bits instead of wrapping to a negative amount.
  EXPECT_EQ(AmountWon(std::numeric_limits<std::int32_t>::max(), 9, true),
            std::numeric_limits<std::int32_t>::max());
}

TEST(OwnerFieldIsName, TheOwnerFieldMustNameTheCallerExactly) {
  // The field is compared over its whole width: a name that only begins the other, as John Smit or
  // John Smithers, is no match, and neither is a difference in letter case.
  struct Case {
    const char* owner_field;
    const char* user_name;
    bool own;
  };
  const Case cases[] = {
      {"John Smith          ", "John Smith", true},
      {"JOHN SMITH          ", "John Smith", false},
      {"John Smith          ", "John Smit", false},
      {"John Smithers       ", "John Smith", false},
      {"Bartholomew Johnson ", "Bartholomew Johnson Junior", true}, // cut to 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner_field);
    EXPECT_EQ(OwnerFieldIsName(c.owner_field, c.user_name), c.own);
  }
}

// A settled race: runners 1..5 are stable records 3, 1, 4, 5, 2; horse 2 won, 4 second, 5 third.
struct SettledRace : TestGame {
  // The stable is written to disk first and the entries are then built from what the file gives
  // back, so both the card and the file are ready for a settlement.
  SettledRace() {
    std::vector<HorseRecord> stable = testing::NumberedStable(6);
    stable[0].Owner = "John Smith";
    // With this count the winner's next win crosses the limit; the results test expects it to come
    // back as 1.
    stable[0].Wins = " 9998";
    WriteStable(stable);
    // The index is the program number less 1 and the value is the stable record, so program number
    // 2 is record 1. The two numberings differ on purpose: mixing them up would show the wrong
    // names or update the wrong records.
    const int records[kRunners] = {3, 1, 4, 5, 2};
    // Parsed back from the file, the fields carry their blank padding, which the ownership test
    // needs for its 20-character comparison.
    const std::vector<HorseRecord> as_stored = ParseStable(StableBytes());
    for (std::size_t k = 0; k < kRunners; ++k) {
      state.Entries[k] = {records[k], as_stored[static_cast<std::size_t>(records[k] - 1)]};
    }
    // Odds go by program number, so the winner, number 2, stands at 7. Places hold program numbers
    // in order of arrival, with 0 for a place not filled.
    state.Odds = {3, 7, 1, 9, 2};
    state.Places = {2, 4, 5, 0, 0};
    state.Cash = 500;
  }
};

TEST(SettleRace, PaysOrCollectsTheBet) {
  struct Case {
    const char* name;
    int horse;
    std::int32_t bet;
    const char* owner;
    std::int32_t won;
    std::int32_t cash;
    const char* result;
  };
  // Cash starts at 500 and changes only at settlement: a lost 100 leaves 400, and a win of 160
  // makes 660, with no separate charge for the bet.
  const Case cases[] = {
      {"a losing bet is taken", 3, 100, "John Smith", 0, 400, "LOSE"},
      {"a win at 1/7 on the caller's own horse", 2, 10, "John Smith", 160, 660, "%*^WIN!^"},
      {"a win on another's horse", 2, 10, "Blue Ridge Stables", 80, 580, "%*^WIN!^"},
      {"the owner match counts letter case", 2, 10, "JOHN SMITH", 80, 580, "%*^WIN!^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettledRace t;
    // Only the entry in memory gets this owner, while record 1 on disk still says John Smith. The
    // double win therefore has to follow the entry.
    t.state.Entries[1].Horse.Owner = FitText(c.owner, 20);
    t.state.ChosenHorse = c.horse;
    t.state.Bet = c.bet;
    EXPECT_TRUE(SettleRace(t.game));
    EXPECT_EQ(t.state.AmountWon, c.won);
    EXPECT_EQ(t.state.Cash, c.cash);
    EXPECT_EQ(t.state.ResultText, c.result);
    // The columns are inclusive, 13 of them here, and the amount is padded to that width, so the
    // rest of the field must be blank too.
    EXPECT_EQ(t.Cells(6, 66, 78), (SignedText(c.won) + std::string(13, ' ')).substr(0, 13));
    EXPECT_EQ(t.Cells(8, 59, 78), (SignedText(c.cash) + std::string(20, ' ')).substr(0, 20));
  }
}

TEST(SettleRace, ShowsTheResultsAndWritesTheRunnersBackAtOnce) {
  SettledRace t;
  // Horse 1 is unplaced, so the bet is lost, but 450 in cash remains and the settlement still
  // answers yes.
  t.state.ChosenHorse = 1;
  t.state.Bet = 50;
  // The last commentary line of the race is still on the card.
  door::Show(t.door, "Here they come! Final turn........ ",
             {.fg = 15, .bg = 1, .row = 8, .col = 21, .codes = true});
  const std::string before = t.StableBytes();
  EXPECT_TRUE(SettleRace(t.game));

  EXPECT_EQ(t.Cells(8, 21, 55), "And THE WINNER Racelot: Horse #2   "); // covers all 35
  EXPECT_EQ(t.Attr(8, 55), 0x1F);
  EXPECT_EQ(t.Cells(4, 27, 52), "#2 * Horse 1              ");
  EXPECT_EQ(t.Cells(5, 27, 52), "#4 * Horse 5              ");
  EXPECT_EQ(t.Cells(6, 27, 52), "#5 * Horse 2              ");
  EXPECT_EQ(t.Attr(4, 27), 0x1F);
  EXPECT_EQ(t.Attr(4, 30), 0x1E); // the star in yellow

  // Record by record: 1 won (9998 wins wrap to 1), 5 second, 2 third; 3, 4 and 6 as they were
  // but for the last finish of the unplaced runners 1 (record 3) and 3 (record 4).
  const std::string after = t.StableBytes();
  ASSERT_EQ(after.size(), before.size());
  const std::vector<HorseRecord> horses = ParseStable(after);
  ASSERT_EQ(horses.size(), 6u);
  struct Expected {
    const char* finish;
    const char* wins;
  };
  // Listed by record, not by program number. Record 5 ran as number 4 and came second. Only the
  // winner's count of wins moves; second and third place change the last finish alone.
  const Expected expected[6] = {{"Big Win   ", " 1   "}, {"Easy Third", " 2   "},
                                {"GaveItAway", " 3   "}, {"No Rally  ", " 4   "},
                                {"SecondBest", " 5   "}, {"No Threat ", " 6   "}};
  for (std::size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(horses[r].LastFinish, expected[r].finish);
    EXPECT_EQ(horses[r].Wins, expected[r].wins);
    EXPECT_EQ(horses[r].Name, FitText("Horse " + std::to_string(r + 1), 20));
  }
  EXPECT_EQ(horses[0].Owner, FitText("John Smith", 20));
  // Record 6 starts at byte 275; everything from there on must be the same byte for byte.
  EXPECT_EQ(after.substr(std::size_t{5} * 55),
            before.substr(std::size_t{5} * 55)); // a horse that did not run
}

// Horse 5 came third, which pays nothing, so the bet of 500 takes all the cash and the settlement
// answers no.
TEST(SettleRace, LosingTheWholeCashShowsTheBrokeNotice) {
  SettledRace t;
  t.state.ChosenHorse = 5;
  t.state.Bet = 500;
  t.Type("\r");
  EXPECT_FALSE(SettleRace(t.game));
  EXPECT_EQ(t.state.Cash, 0);
  EXPECT_EQ(t.Cells(17, 19, 66), "█ Sorry, You are broke! Try again another day! █");
  EXPECT_EQ(t.Attr(17, 19), 0x14);
  EXPECT_EQ(t.Attr(16, 19), 0x04);
}

TEST(PlayAgain, YesOrNoInEitherCaseAndAnythingElseAsksAgain) {
  struct Case {
    const char* typed;
    bool again;
  };
  const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false}, {"x\rq7Y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TestGame t;
    // PlayAgain shows the result text that the settlement leaves in the state, so it is set by
    // hand here.
    t.state.ResultText = "LOSE";
    t.Type(c.typed);
    EXPECT_EQ(PlayAgain(t.game), c.again);
    // Nothing typed may be left over: in the last case x, Enter, q and 7 are all used up before Y
    // answers.
    EXPECT_TRUE(t.link.CharWaiting() == false);
    EXPECT_EQ(t.Cells(15, 35, 47), "█ You LOSE! █");
    EXPECT_EQ(t.Attr(15, 37), 0x74); // dim red on white
    EXPECT_EQ(t.Cells(19, 21, 24), "█   ");
    EXPECT_EQ(t.Cells(19, 25, 58), "Do you want to play again <Y/N> ? ");
    EXPECT_EQ(t.Attr(19, 25), 0x74);
  }
}

} // namespace
} // namespace game
