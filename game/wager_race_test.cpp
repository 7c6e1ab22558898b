// The wager prompts and the race run.
#include "game/wager_race_internal.h"

#include "game/game_test_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace game {
namespace {

using testing::TestGame;

// Checks the two wager prompts, the ordering of finishers, the movement of the horses and the
// whole race run against a TestGame or a bare GameState. The tests of PlaceWager feed typed keys
// and then read the state and the screen. MoveRunners and PlaceFinishers are each tried alone,
// then RunRace is judged by the finished screen, the bytes sent to the link and the time gone by
// on the test's clock. Most cases sit in tables, and a fresh game or state is built for each row
// so that nothing carries over.
TEST(PlaceWager, AsksUntilItHasAHorseAndABetOrTheCallerQuits) {
  struct Case {
    const char* name;
    std::int32_t cash;
    const char* typed;
    bool placed;
    int horse;
    std::int32_t bet;
  };
  const Case cases[] = {
      {"plain", 5000, "3\r10\r", true, 3, 10},
      {"0, 6, a letter and Enter ask again", 5000, "0\r6\rx\r\r2\r5\r", true, 2, 5},
      {"@ at the horse prompt", 5000, "@\r", false, 0, 0},
      {"@ at the bet prompt", 5000, "4\r@\r", false, 4, 0},
      {"1000 is the largest bet", 5000, "1\r1001\r1\r1000\r", true, 1, 1000},
      {"the cash on hand caps the bet", 250, "5\r251\r5\r250\r", true, 5, 250},
      {"nothing, zero and a negative bet ask again", 250, "5\r\r5\r0\r5\r-5\r5\rab\r5\r7\r", true,
       5, 7},
      {"a fraction above 0 passes and rounds to 0", 250, "2\r.4\r", true, 2, 0},
      {"halves go to the even neighbour", 250, "2\r2.5\r", true, 2, 2},
      {"the leading number counts", 250, "2\r12x\r", true, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame t;
    t.state.Cash = c.cash;
    t.Type(c.typed);
    EXPECT_EQ(PlaceWager(t.game), c.placed);
    EXPECT_EQ(t.state.ChosenHorse, c.horse);
    EXPECT_EQ(t.state.Bet, c.bet);
    // Placing a bet leaves the cash as it was, and the stake is only noted in Bet.
    EXPECT_EQ(t.state.Cash, c.cash);
  }
}

TEST(PlaceWager, ShowsTheHorseOnTheCardAndTheLargestBetInThePrompt) {
  TestGame t;
  t.state.Cash = 250;
  t.Type("4\r");
  // Only the horse is typed, so the run ends while the bet prompt is still on the screen and can
  // be read.
  EXPECT_EQ(t.RunUntilSessionEnds([&] { PlaceWager(t.game); }), "Y"); // idle at the bet prompt
  EXPECT_EQ(t.Cells(5, 66, 67), " 4");
  EXPECT_EQ(t.Attr(5, 67), 0x1F);
  // The upper end of the range is the smaller of the cash and 1000, here 250. With three digits
  // the prompt is 36 characters long and fills columns 1 to 36 exactly.
  EXPECT_EQ(t.Cells(22, 1, 36), "Enter your Wager $<1 - 250> (@=Quit)");
  EXPECT_EQ(t.Attr(22, 1), 0x0E);
}

TEST(PlaceFinishers, PlacesHorsesArrivingTogetherByProgramNumber) {
  struct Case {
    const char* name;
    std::array<int, kRunners> before_places;
    std::array<int, kRunners> positions;
    std::array<int, kRunners> places;
    int finishers;
  };
  const Case cases[] = {
      {"nobody home", {}, {70, 75, 9, 74, 60}, {}, 0},
      {"2 and 4 together", {}, {70, 78, 9, 77, 60}, {2, 4, 0, 0, 0}, 2},
      {"third and fourth together", {3, 1, 0, 0, 0}, {77, 40, 77, 79, 78}, {3, 1, 4, 5, 0}, 4},
      {"placed horses are not counted twice",
       {5, 0, 0, 0, 0},
       {10, 77, 10, 10, 77},
       {5, 2, 0, 0, 0},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameState state;
    state.Places = c.before_places;
    for (int place : c.before_places) {
      // Finishers has to agree with the places already given: {3, 1, 0, 0, 0} means two horses are
      // home, so the next arrival takes the third place.
      state.Finishers += place != 0 ? 1 : 0;
    }
    state.Positions = c.positions;
    PlaceFinishers(state);
    // Arrivals rank by program number and not by how far they ran: horse 2 at 78 and horse 4 at 77
    // give 2, 4, and with 1 and 3 already placed, 4 at 79 and 5 at 78 follow in that order.
    EXPECT_EQ(state.Places, c.places);
    EXPECT_EQ(state.Finishers, c.finishers);
    for (int position : state.Positions) {
      // A horse that overshot is pulled back to the finishing column.
      EXPECT_LE(position, kFinishedColumn);
    }
  }
}

TEST(MoveRunners, MovesOneToThreeColumnsAndNeverOntoAPost) {
  TestGame t;
  std::set<int> steps;
  for (int race = 0; race < 200; ++race) {
    t.state.Positions.fill(kStartColumn);
    bool running = true;
    while (running) {
      // A copy, since MoveRunners changes the positions in place and each step is measured against
      // the old ones.
      const auto before = t.state.Positions;
      MoveRunners(t.game);
      running = false;
      for (std::size_t k = 0; k < kRunners; ++k) {
        const int position = t.state.Positions[k];
        ASSERT_NE(position, 8);
        ASSERT_NE(position, 76);
        // A horse that is home must stand still while the others run on.
        if (before[k] == kFinishedColumn) {
          ASSERT_EQ(position, kFinishedColumn);
          continue;
        }
        const int step = position - before[k];
        ASSERT_GE(step, 1);
        // A step of 3 from column 73 would land on the post at 76, so the horse goes to 77, which
        // makes 4.
        ASSERT_LE(step, 4); // 3, and one more past a post
        steps.insert(step);
        if (position >= kFinishedColumn) {
          // MoveRunners may leave a horse beyond the finish. The test pulls it back itself, as
          // PlaceFinishers does in a real race, so that the check for a standing horse works on
          // the next round.
          t.state.Positions[k] = kFinishedColumn;
        } else {
          running = true;
        }
      }
    }
  }
  // Over 200 races each length has to turn up, so a range that is too narrow fails here as well as
  // one that is too wide.
  EXPECT_EQ(steps, (std::set<int>{1, 2, 3, 4}));
}

TEST(RacePauses, NineThousandSixHundredAndUpAndEveryRateThatIsNoNumberPause) {
  for (const char* rate : {"LOCAL", "TELNET", "SERIAL", "local", "", "9600", "14400", "16800",
                           "19200", "38400", "57600", "115200", "9600 ", "14400/ARQ"}) {
    // Words and the empty text count as no number and pause. Text after the number does not
    // matter, so "14400/ARQ" is taken as 14400.
    EXPECT_TRUE(RacePauses(rate)) << rate;
  }
  // A modem below 9600 bps paces the race by itself.
  for (const char* rate : {"300", "1200", "2400", "4800", "7200", "9599", "0"}) {
    EXPECT_FALSE(RacePauses(rate)) << rate;
  }
}

TEST(RunRace, DrawsTheTrackAndRunsUntilThreeHaveFinished) {
  TestGame t;
  t.state.Bet = 10;
  RunRace(t.game);

  EXPECT_EQ(t.Row(11),
            " Start                 1/4              1/2              3/4             Finish ");
  EXPECT_EQ(t.Attr(11, 2), 0x0F);
  // Each block character takes several bytes in UTF-8, so the line is built by appending and not
  // with a repeated char.
  std::string lower, upper;
  for (int i = 0; i < 79; ++i) {
    lower += "▄";
    upper += "▀";
  }
  EXPECT_EQ(t.Cells(12, 1, 79), lower);
  EXPECT_EQ(t.Cells(22, 1, 79), upper);
  EXPECT_EQ(t.Row(14), "█───█--█----------------┼----------------┼----------------┼--------------"
                       "--█--█ ");
  EXPECT_EQ(t.Attr(14, 8), 0x0D);  // the gate post in magenta
  EXPECT_EQ(t.Attr(14, 76), 0x0E); // the finish post in yellow
  EXPECT_EQ(t.Attr(14, 25), 0x09);
  EXPECT_EQ(t.Cells(4, 66, 68), " 10");

  // Three distinct horses placed; each horse stands where the race left it.
  std::set<int> placed(t.state.Places.begin(), t.state.Places.begin() + 3);
  // 0 marks a place not filled. Without this, places 3, 1, 0 would pass as three different horses.
  placed.erase(0);
  EXPECT_EQ(placed.size(), 3u);
  // More than three is possible, because several horses can come home in the same step.
  EXPECT_GE(t.state.Finishers, 3);
  for (int k = 1; k <= kRunners; ++k) {
    // The lanes lie on every second row: horse 1 on row 13, horse 5 on row 21.
    const int row = 11 + 2 * k;
    const int position = t.state.Positions[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE(k);
    EXPECT_EQ(t.Cells(row, 1, 8), "█ " + std::to_string(k) + " █  █");
    EXPECT_EQ(t.Cells(row, 76, 76), "█");
    EXPECT_EQ(t.Cells(row, 79, 79), "█");
    EXPECT_EQ(t.Attr(row, 3), 0x0F);
    EXPECT_EQ(t.Cells(row, position, position), "π");
    EXPECT_EQ(t.Attr(row, position), 0x0F);
    // Only the horse itself is left on its lane between the gate and the finish.
    for (int col = 9; col <= 75; ++col) {
      if (col != position) {
        // A horse that is not wiped from its old column would leave a second mark here.
        ASSERT_EQ(t.Cells(row, col, col), " ") << "column " << col;
      }
    }
  }
  // Both calls are 35 characters wide, the first one padded with blanks, so the second can cover
  // it completely.
  EXPECT_NE(t.link.sent.find("The horses are at the post!        "), std::string::npos);
  EXPECT_NE(t.link.sent.find("And They're OFF! A Great Start!!!!!"), std::string::npos);
}

TEST(RunRace, PausesASecondEveryThirdStepUnlessAModemBelow9600PacesIt) {
  struct Case {
    const char* rate;
    bool paced;
  };
  const Case cases[] = {{"2400", false}, {"1200", false},  {"9600", true},
                        {"38400", true}, {"TELNET", true}, {"LOCAL", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TestGame t;
    t.session.connection.ConnectRate = c.rate;
    const std::int64_t start = t.clock.MonotonicMs();
    RunRace(t.game);
    const std::int64_t elapsed = t.clock.MonotonicMs() - start;
    // Every pass draws the five horses; the last pass ends the race before it counts.
    int passes = 0;
    for (char ch : t.link.sent) {
      // The cast matters where char is signed: there the byte 227 would compare as -29 and no
      // horse would be counted.
      passes += static_cast<unsigned char>(ch) == 227 ? 1 : 0; // the horse, CP437 227
    }
    passes /= kRunners;
    ASSERT_GE(passes, 24); // 67 columns, at most 3 a step
    // The last pass brings no pause, hence the minus one: 24 passes give 23 / 3 = 7 pauses.
    const int pauses = c.paced ? (passes - 1) / 3 : 0;
    // The start's 2 seconds and one second per pause, each 18 ticks of 1/18.2 s.
    const std::int64_t expected = (2 + pauses) * 18 * 10000 / 182;
    // With 7 pauses 8901 ms are expected, and 1978 ms when the modem sets the pace. The tolerance
    // grows by 60 ms for each pause, a little over one tick.
    EXPECT_NEAR(static_cast<double>(elapsed), static_cast<double>(expected), 60.0 * (1 + pauses));
  }
}

} // namespace
} // namespace game
