// View Scores, the leaving sequence, the ledger saved at every orderly end and the error trap.
#include "game/leaving.h"

#include "door/terminal/input.h"
#include "door/testing/test_door.h"
#include "game/game_text.h"
#include "game/menu_actions.h"
#include "game/player_file.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>

namespace {

struct Leaving : ::testing::Test {
  door::testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  platform::SeededRandom random{1};
  game::Game game{t.door, random, {}};

  Leaving() {
    t.session.drop.UserName = "JO RAY";
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
    t.session.names.GameVersion = " 1.0"; // As after the log-in of a new player.
    game.state.LoggedIn = true;
    game.state.Cash = 1000;
  }
  std::string Row(int row) { return t.console.Screen().RowText(row); }
  std::string PlayerFile() { return t.dir.Read("RACELOT.USR"); }
  game::PlayerRecord SavedPlayer() { return game::DecodePlayerRecord(PlayerFile()); }
  std::string ScoreLine(int line) {
    const std::string text = t.dir.Read("RACELOT.BUL");
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
      start = text.find("\r\n", start) + 2;
    }
    return text.substr(start, text.find("\r\n", start) - start);
  }
  // Runs the body under the game's trap and returns the mode of the session's end.
  std::string EndOf(const std::function<void()>& body) {
    try {
      game::RunUnderGameErrorTrap(game, body);
    } catch (const door::SessionEnd& end) {
      return std::string(end.mode());
    }
    ADD_FAILURE() << "the session did not end";
    return {};
  }
};

TEST_F(Leaving, QuitSavesTheLedgerAndEntersTheScoreWithTheCashCeiling) {
  const struct {
    std::int32_t cash;
    std::int32_t saved;
    std::string board_line;
  } cases[] = {
      {2000000001, 0, " 0 ,NO NAME"},
      {2000000000, 2000000000, " 2000000000 ,Jo Ray"},
      {1234, 1234, " 1234 ,Jo Ray"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cash);
    std::filesystem::remove(t.dir.path() / "RACELOT.USR");
    std::filesystem::remove(t.dir.path() / "RACELOT.BUL");
    game.state = {};
    game.state.LoggedIn = true;
    game.state.Cash = c.cash;
    game.state.RacesToday = 3;
    EXPECT_EQ(EndOf([&] { game::LeaveGame(game); }), "Y");
    ASSERT_EQ(PlayerFile().size(), game::kPlayerRecordSize); // saved once, not again at the end
    EXPECT_EQ(SavedPlayer().Cash, c.saved);
    EXPECT_EQ(SavedPlayer().RacesToday, 3);
    EXPECT_EQ(SavedPlayer().Date, "01-28-1994");
    EXPECT_EQ(ScoreLine(2), c.board_line);
  }
}

TEST_F(Leaving, TheClosingScreenAndTheColourFlagHandedBack) {
  game.state.ColorAtEntry = false;
  t.session.terminal.ColorOn = true; // switched on by the caller inside the game
  EXPECT_THROW(game::LeaveGame(game), door::SessionEnd);
  EXPECT_FALSE(t.session.terminal.ColorOn);
  EXPECT_EQ(Row(9).find("RACELOT.EXE Version 1.0"), 27u); // centred: column 28
  EXPECT_NE(Row(13).find("Updating Scoreboard!"), std::string::npos);
  EXPECT_EQ(Row(8).find_first_not_of(' '), std::string::npos);
}

TEST_F(Leaving, ATurnedAwayCallerIsNotSavedButEntersTheCashAsRead) {
  game.state.LoggedIn = false; // the log-in turned the caller away
  game.state.Cash = 700;
  t.link.Receive("n"); // declines the top-ten list
  EXPECT_EQ(EndOf([&] { game::LeaveGameTurnedAway(game); }), "Y");
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "RACELOT.USR"));
  EXPECT_EQ(ScoreLine(2), " 700 ,Jo Ray");
}

// Every orderly end after the log-in keeps the visit's cash and races; a run-time error does not.
TEST_F(Leaving, AnOrderlyEndInTheMiddleOfAVisitSavesTheLedger) {
  game.state.Cash = 350;
  game.state.RacesToday = 2;
  t.link.carrier_lost = true;
  t.session.connection.CarrierEventArmed = true;
  EXPECT_EQ(EndOf([&] {
              // The caller hangs up while the door waits at a prompt.
              door::GetInput(t.door, {.max_length = 1,
                                      .input_fg = 15,
                                      .input_bg = 0,
                                      .auto_enter = true,
                                      .text = "Enter Your Command? ",
                                      .prompt_fg = 15,
                                      .prompt_bg = 0,
                                      .row = 20,
                                      .col = 30});
            }),
            "N");
  ASSERT_EQ(PlayerFile().size(), game::kPlayerRecordSize);
  EXPECT_EQ(SavedPlayer().Name, game::FitText("JO RAY", 30));
  EXPECT_EQ(SavedPlayer().Cash, 350);
  EXPECT_EQ(SavedPlayer().RacesToday, 2);

  // The sysop's end key later in the same run saves into the same record.
  game.state.LoggedIn = true;
  game.state.Cash = 2000000005;
  EXPECT_EQ(EndOf([] { throw door::SessionEnd{door::EndReason::kQuit}; }), "Y");
  ASSERT_EQ(PlayerFile().size(), game::kPlayerRecordSize);
  EXPECT_EQ(SavedPlayer().Cash, 0);
}

TEST_F(Leaving, AnEndDuringARaceLosesTheStake) {
  game.state.Cash = 1350;
  game.state.Bet = 200;
  game.state.RaceUnderWay = true;
  EXPECT_EQ(EndOf([] { throw door::SessionEnd{door::EndReason::kCarrier}; }), "N");
  EXPECT_EQ(SavedPlayer().Cash, 1150);
  EXPECT_FALSE(game.state.RaceUnderWay);
}

TEST_F(Leaving, ARunTimeErrorSavesNothingAndStandardFaultsGetTheirCodes) {
  const struct {
    const char* name;
    std::function<void()> body;
    int code;
  } cases[] = {
      {"run-time error",
       [] { throw platform::RuntimeError(platform::error_code::kFileNotFound, 3, "x"); }, 53},
      {"exhausted memory", [] { throw std::bad_alloc(); }, 7},
      {"a subscript out of range", [] { throw std::out_of_range("x"); }, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      game::RunUnderGameErrorTrap(game, c.body);
      ADD_FAILURE() << "the error must go on to the door's error exit";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "RACELOT.USR"));
    EXPECT_TRUE(game.state.LoggedIn);
  }
}

TEST_F(Leaving, ViewScoresEntersTheCashAndShowsTheBoard) {
  game.state.Cash = 4321;
  t.link.Receive("\r");
  game::ViewScores(game);
  EXPECT_EQ(ScoreLine(2), " 4321 ,Jo Ray");
  EXPECT_EQ(Row(4).substr(0, 20), "           1. Jo Ray");
  EXPECT_EQ(Row(4).substr(56, 10), "      4321");
  EXPECT_TRUE(game.state.LoggedIn); // the visit goes on
}

TEST_F(Leaving, ViewScoresInALeagueShowsTheLeaguesStandingsAfterTheBoards) {
  t.dir.Write("RACELOT.LGE", "league = 7\r\nboard = 1\r\naddress = 2:250/1\r\ninbound = IN\r\n"
                             "outbound = OUT\r\nsecret = LEAGUE.KEY\r\n"
                             "member = 1, 2:250/1, KEY, The Paddock\r\n");
  t.dir.Write("LEAGUE.BLT", std::string(14, '\n').replace(3, 0, "           1. Ann Lee  Far Away"));
  game.state.Cash = 4321;
  t.link.Receive("\r\r"); // one key after the board's scores, one after the league's
  game::ViewScores(game);
  EXPECT_EQ(ScoreLine(2), " 4321 ,Jo Ray");
  EXPECT_NE(Row(4).find("1. Ann Lee  Far Away"), std::string::npos);
  EXPECT_FALSE(t.link.CharWaiting()); // both keys taken
  EXPECT_TRUE(game.state.LoggedIn);
}

// The page written at a visit's end carries the table racelot-league kept, but only for a board
// in a league; the sysop reads in RACELOT.LOG why a league's table is missing.
TEST_F(Leaving, TheWebPageAtAVisitsEndHasTheLeaguesTableOfABoardInALeague) {
  constexpr std::string_view kLeague = "league = 7\r\nboard = 1\r\naddress = 2:250/1\r\n"
                                       "inbound = IN\r\noutbound = OUT\r\nsecret = LEAGUE.KEY\r\n"
                                       "member = 1, 2:250/1, KEY, The Paddock\r\n";
  constexpr std::string_view kTable = "RACELOT LEAGUE TABLE 1\nname\t\nmade\t2026-12-21T13:50:00\n"
                                      "entry\t9000\tSam Lee\tNight Owl\n";
  const struct {
    std::string_view config;
    std::string_view table;
    bool league_shown;
    std::string_view note;
  } cases[] = {
      {kLeague, kTable, true, ""},
      {kLeague, "", false, "LEAGUE/WEBTABLE.DAT is not there yet"},
      {kLeague, "RACELOT LEAGUE TABLE 1\nname\t\n", false, "LEAGUE/WEBTABLE.DAT line 3: cut short"},
      {"", kTable, false, ""}, // a board that has left its league
      {"league = 7\r\n", kTable, false, "no league: RACELOT.LGE"},
  };
  std::filesystem::create_directories(t.dir.path() / "www");
  std::filesystem::create_directories(t.dir.path() / "LEAGUE");
  t.environment.values["RACELOT_WEB_DIR"] = "www";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config) + " / " + std::string(c.table));
    std::filesystem::remove(t.dir.path() / "RACELOT.LGE");
    std::filesystem::remove(t.dir.path() / "LEAGUE/WEBTABLE.DAT");
    if (!c.config.empty()) {
      t.dir.Write("RACELOT.LGE", std::string(c.config));
    }
    if (!c.table.empty()) {
      t.dir.Write("LEAGUE/WEBTABLE.DAT", std::string(c.table));
    }
    t.session.visit.LogNotes.clear();
    game.state.LoggedIn = true;
    EXPECT_EQ(EndOf([&] { game::LeaveGame(game); }), "Y");
    const std::string page = t.dir.Read("www/racelot.html");
    EXPECT_NE(page.find("<td class=\"name\">Jo Ray</td>"), std::string::npos);
    EXPECT_EQ(page.find("<td class=\"name\">Sam Lee</td><td class=\"from\">Night Owl</td>") !=
                  std::string::npos,
              c.league_shown);
    if (c.note.empty()) {
      EXPECT_TRUE(t.session.visit.LogNotes.empty()) << t.session.visit.LogNotes.front();
    } else {
      ASSERT_EQ(t.session.visit.LogNotes.size(), 1u);
      EXPECT_NE(t.session.visit.LogNotes[0].find(c.note), std::string::npos)
          << t.session.visit.LogNotes[0];
    }
  }
}

} // namespace
