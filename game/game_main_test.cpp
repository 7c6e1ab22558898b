// Scripted visits: start-up, the main menu, and a whole race from the menu back to the menu.
#include "game/game_main_internal.h"

#include "game/game_test_fixture.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/settlement.h"
#include "game/stable_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using testing::TestGame;

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Logs in (a new player: the payday pause takes the first Enter) and runs the main menu until the
// caller's typing runs out and the inactivity guard ends the session.
std::string Visit(TestGame& t, const std::string& keys) {
  t.Type(keys);
  return t.RunUntilSessionEnds([&] {
    PlayerLogIn(t.game);
    MainMenu(t.game);
  });
}

// Every horse belongs to the caller, so a win pays double.
void OwnStable(TestGame& t) {
  std::vector<HorseRecord> stable = testing::NumberedStable(8);
  for (HorseRecord& horse : stable) {
    horse.Owner = "John Smith";
  }
  t.WriteStable(stable);
}

// The seeded race's winner: the race does not depend on the answers, so a first run with the same
// seed and the same number of keys tells which horse a second run should back.
int WinnerOfTheSeededRace() {
  TestGame dry;
  OwnStable(dry);
  Visit(dry, "\rP1\r10\r");
  return dry.state.Places[0];
}

TEST(MainMenu, DrawsTheHeadingTheBoxAndTheItems) {
  TestGame t;
  EXPECT_EQ(Visit(t, "\r"), "Y");
  EXPECT_EQ(t.Row(3).substr(29, 19), "RACELOT Version 1.0"); // centred: column 30
  EXPECT_EQ(t.Attr(3, 30), 0x0E);
  EXPECT_EQ(t.Cells(9, 25, 53), "╔═══════╡ Main Menu ╞═══════╗");
  EXPECT_EQ(t.Attr(9, 35), 0x70); // the title in black on white
  EXPECT_EQ(t.Cells(18, 25, 53), "╚═══════════════════════════╝");
  const char* items[] = {"Play RACELOT", "Buy a Race Horse", "View Scores",
                         "Instructions", "About RACELOT",    "Quit to BBS"};
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE(items[n]);
    const std::string item = items[n];
    EXPECT_EQ(t.Cells(11 + n, 32, 31 + static_cast<int>(item.size())), item);
    EXPECT_EQ(t.Attr(11 + n, 32), 0x4F); // the key letter in bright white on red
    EXPECT_EQ(t.Attr(11 + n, 33), 0x4E);
  }
  EXPECT_EQ(t.Cells(20, 30, 48), "Enter Your Command?");
}

TEST(MainMenu, AnInvalidKeyIsAnsweredOnRow20WithoutARedraw) {
  TestGame t;
  Visit(t, "\rx");
  EXPECT_EQ(Count(t.link.sent, "\x1b[2J"), 2); // the payday screen and the menu, once
  EXPECT_NE(t.link.sent.find("Invalid selection! Try Again!"), std::string::npos);
  EXPECT_EQ(t.Cells(20, 25, 48), "     Enter Your Command?");
  EXPECT_EQ(t.Cells(20, 50, 80), std::string(31, ' '));
}

TEST(MainMenu, AnActivityRedrawsTheMenuAndLowerCaseKeysWork) {
  TestGame t;
  t.WriteStable(testing::NumberedStable(5));
  t.WritePlayers({{"JOHN SMITH", 0, "01-28-1994", 1}}); // broke today: Play shows why not
  t.Type("p\r");
  EXPECT_EQ(t.RunUntilSessionEnds([&] {
    PlayerLogIn(t.game);
    MainMenu(t.game);
  }),
            "Y");
  EXPECT_EQ(Count(t.link.sent, "\x1b[2J"), 3); // menu, broke screen, menu
  EXPECT_NE(t.link.sent.find("Sorry, You are broke!"), std::string::npos);
  EXPECT_EQ(t.Cells(11, 32, 43), "Play RACELOT");
}

TEST(MainMenu, QuitSavesTheLedgerAndEndsTheSession) {
  TestGame t;
  t.Type("\rq");
  EXPECT_EQ(t.RunUntilSessionEnds([&] {
    PlayerLogIn(t.game);
    MainMenu(t.game);
  }),
            "Y");
  ASSERT_EQ(t.PlayerBytes().size(), 46u);
  EXPECT_EQ(DecodePlayerRecord(t.PlayerBytes()).Cash, 1000);
}

TEST(Visit, ARaceFromTheMenuIsSettledOnTheCard) {
  const int winner = WinnerOfTheSeededRace();
  TestGame t;
  OwnStable(t);
  const std::string before = t.StableBytes();
  // Play, back the winner with $10, then sit at the play-again question.
  EXPECT_EQ(Visit(t, "\rP" + std::to_string(winner) + "\r10\r"), "Y");

  const auto index = static_cast<std::size_t>(winner - 1);
  const int odds = t.state.Odds[index];
  const std::int32_t won = 10 * (odds + 1) * 2; // the caller's own horse
  EXPECT_EQ(t.state.AmountWon, won);
  EXPECT_EQ(t.state.Cash, 1000 + won);
  EXPECT_EQ(t.state.RacesToday, 1);

  // The card after the race: results, fields, commentary line, result box and the question.
  EXPECT_EQ(t.Cells(8, 21, 52), "And THE WINNER Racelot: Horse #" + std::to_string(winner));
  EXPECT_EQ(t.Cells(4, 27, 29), "#" + std::to_string(winner) + " ");
  EXPECT_EQ(t.Cells(4, 32, 51), t.state.Entries[index].Horse.Name);
  EXPECT_EQ(t.Cells(6, 66, 78), (SignedText(won) + std::string(13, ' ')).substr(0, 13));
  EXPECT_EQ(t.Cells(8, 59, 63), SignedText(1000 + won));
  EXPECT_EQ(t.Cells(4, 66, 68), " 10");
  EXPECT_EQ(t.Cells(5, 66, 67), " " + std::to_string(winner));
  EXPECT_EQ(t.Cells(15, 35, 47), "█ You WIN!! █");
  EXPECT_EQ(t.Attr(15, 41), 0xF4); // WIN! blinks in dim red on white
  EXPECT_EQ(t.Cells(19, 25, 58), "Do you want to play again <Y/N> ? ");
  EXPECT_EQ(t.Cells(4, 11, 18), "  FAST! ");

  // The stable file: the winner's record won, the other runners got their comments.
  const std::vector<HorseRecord> horses = ParseStable(t.StableBytes());
  ASSERT_EQ(t.StableBytes().size(), before.size());
  const int record_no = t.state.Entries[index].RecordNo;
  EXPECT_EQ(horses[static_cast<std::size_t>(record_no - 1)].LastFinish, "Big Win   ");
  EXPECT_EQ(horses[static_cast<std::size_t>(record_no - 1)].Wins,
            WinsText(record_no + 1)); // NumberedStable gives record n n wins
}

TEST(Visit, NoAfterTheRaceRedrawsTheMenuAndTheNextRaceIsCountedOnFromThere) {
  const int winner = WinnerOfTheSeededRace();
  TestGame t;
  OwnStable(t);
  EXPECT_EQ(Visit(t, "\rP" + std::to_string(winner) + "\r10\rNp" + std::to_string(winner) + "\r"),
            "Y");
  EXPECT_EQ(t.state.RacesToday, 2);
  EXPECT_EQ(t.Cells(8, 13, 15), "# 2");
  EXPECT_EQ(t.Cells(22, 1, 37), "Enter your Wager $<1 - 1000> (@=Quit)");
  EXPECT_EQ(t.state.TrackCondition, " FAST!");
}

TEST(GameStart, ACallerWithoutAnsiIsTurnedAway) {
  TestGame t;
  t.session.terminal.AnsiDetected = false;
  EXPECT_EQ(t.RunUntilSessionEnds([&] { GameStart(t.game); }), "Y");
  EXPECT_EQ(t.Cells(1, 1, 42), "This Door requires ANSI.SYS compatibility!");
  EXPECT_EQ(t.Cells(2, 1, 24), "Returning you to the BBS");
  EXPECT_EQ(t.link.sent.find("PRESENTS"), std::string::npos);
  EXPECT_EQ(t.link.sent.find("payday"), std::string::npos);
}

TEST(GameStart, TheColourQuestionKeepsColourOffOnlyForN) {
  struct Case {
    const char* answer;
    bool colour;
  };
  const Case cases[] = {{"n", false}, {"N", false}, {"y", true}, {"\r", true}, {"x", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TestGame t;
    t.session.terminal.ColorOn = false;
    t.session.terminal.AnsiDetected = false;
    t.link.Receive("\x1b[1;1R", 100); // the terminal answers the ANSI check
    t.link.Receive(c.answer, 5000);
    t.link.Receive("\r\r", 6000); // title, payday
    EXPECT_EQ(t.RunUntilSessionEnds([&] { GameStart(t.game); }), "Y");
    EXPECT_TRUE(t.session.terminal.AnsiDetected);
    EXPECT_EQ(t.session.terminal.ColorOn, c.colour);
    EXPECT_FALSE(t.state.ColorAtEntry);
    EXPECT_NE(t.link.sent.find("This Program works better in color mode!"), std::string::npos);
    EXPECT_NE(t.link.sent.find("PRESENTS"), std::string::npos);
  }
}

TEST(GameStart, ShowsTheTitleAndDrawsTheTrackCondition) {
  TestGame t;
  t.link.Receive("\x1b[1;1R", 100);
  t.link.Receive("\r\r", 5000);
  EXPECT_EQ(t.RunUntilSessionEnds([&] { GameStart(t.game); }), "Y");
  EXPECT_TRUE(t.state.ColorAtEntry);
  EXPECT_EQ(t.link.sent.find("This Program works better"), std::string::npos);
  EXPECT_TRUE(t.state.TrackCondition == " FAST!" || t.state.TrackCondition == " WET!" ||
              t.state.TrackCondition == "SLOPPY");
  EXPECT_EQ(t.state.MenuItems[0], "}P}lay RACELOT");
  EXPECT_EQ(t.state.MenuItems[4], "}A}bout RACELOT");
  EXPECT_TRUE(t.state.LoggedIn);
  EXPECT_EQ(t.Cells(11, 32, 43), "Play RACELOT");
}

TEST(ReadDailyRaceLimit, ReadsTheNextLineAndClosesTheConfigurationFile) {
  struct Case {
    const char* name;
    bool open;
    std::vector<std::string> lines;
    int limit;
  };
  const Case cases[] = {{"the line after the door's own", true, {"3", "9"}, 3},
                        {"no line left", true, {}, kDefaultDailyRaceLimit},
                        {"local mode opened no file", false, {}, kDefaultDailyRaceLimit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame t;
    if (c.open) {
      t.door.config_file = std::make_unique<platform::TextInput>(c.lines);
    }
    ReadDailyRaceLimit(t.game);
    EXPECT_EQ(t.state.DailyRaceLimit, c.limit);
    EXPECT_EQ(t.door.config_file, nullptr);
  }
}

TEST(ParseDailyRaceLimit, TakesTheLineAsAWholeNumberOrTheDefault) {
  struct Case {
    const char* line;
    int limit;
  };
  const Case cases[] = {{"3", 3},
                        {" 12 ", 12},
                        {"0", 0},
                        {"", kDefaultDailyRaceLimit},
                        {"many", kDefaultDailyRaceLimit},
                        {"-4", 0},
                        {"7 races", 7},
                        {"99999", 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseDailyRaceLimit(c.line), c.limit);
  }
}

} // namespace
} // namespace game
