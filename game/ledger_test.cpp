// The player ledger against real player files in a temporary folder.
#include "game/ledger.h"

#include "game/game_test_fixture.h"
#include "game/race_card.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using testing::TestGame;

constexpr const char* kToday = "01-28-1994"; // the fake clock's date

TEST(PlayerLogIn, FindsOrCreatesTheCallersEntry) {
  // One log-in: the ledger before it and the working state expected after it. A slot of 0 stands
  // for a caller with no record; payday tells whether the payday screen must show.
  struct Case {
    const char* name;
    const char* user_name;
    std::vector<PlayerRecord> players;
    std::int32_t cash;
    int races;
    int slot;
    bool payday;
  };
  const Case cases[] = {
      {"no player file: a new player", "John Smith", {}, 1000, 0, 0, true},
      {"yesterday with $350: payday",
       "John Smith",
       {{"JOHN SMITH", 350, "01-27-1994", 4}},
       1350,
       0,
       1,
       true},
      {"a date set back is a new day too",
       "John Smith",
       {{"JOHN SMITH", 20, "01-29-1994", 2}},
       1020,
       0,
       1,
       true},
      {"same day, name in another case",
       "john SMITH",
       {{"ALICE", 5, kToday, 1}, {"JOHN SMITH", 600, kToday, 2}},
       600,
       2,
       2,
       false},
      {"Bob is not Bobby Smith", "Bob", {{"BOBBY SMITH", 77, kToday, 1}}, 1000, 0, 0, true},
      {"the first 30 characters decide",
       "Johnathan Jacob Jingleheimer Smith",
       {{"JOHNATHAN JACOB JINGLEHEIMER S", 42, kToday, 1}},
       42,
       1,
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame t;
    t.session.drop.UserName = c.user_name;
    // An empty list leaves the player file unwritten, which is the first case.
    if (!c.players.empty()) {
      t.WritePlayers(c.players);
    }
    // This Enter answers the pause after the payday screen; the same-day cases log in without a
    // pause.
    t.Type("\r");
    PlayerLogIn(t.game);
    EXPECT_EQ(t.state.Cash, c.cash);
    EXPECT_EQ(t.state.RacesToday, c.races);
    EXPECT_EQ(t.state.Slot, c.slot);
    EXPECT_EQ(t.state.Found, c.slot != 0);
    EXPECT_TRUE(t.state.LoggedIn);
    if (c.payday) {
      // Index 25 of the row is column 26, the column whose colour is checked next. In 0x0E the
      // high digit is the background, 0, and the low digit the foreground, 14.
      EXPECT_EQ(t.Row(9).substr(25, 28), "Good news! Today was payday.");
      EXPECT_EQ(t.Attr(9, 26), 0x0E);
      EXPECT_NE(t.Row(11).find("So you cash your $1000 check and head to the racetrack!"),
                std::string::npos);
    } else {
      EXPECT_EQ(t.Row(9).find("payday"), std::string::npos);
    }
  }
}

TEST(PlayerLogIn, AFileOfThousandsIsSearchedAcrossItsReadChunks) {
  // The file is read a chunk of whole records at a time: callers at the edges of a chunk, past
  // the first chunk and at the very end are all found, and a new one goes after the last record.
  std::vector<PlayerRecord> players;
  // Cash equals the record's number, so the right amount proves that the right record was read.
  // Today's date rules out payday, which would add $1000 and wait for Enter.
  for (int n = 1; n <= 3000; ++n) {
    players.push_back({"PLAYER " + std::to_string(n), n, kToday, 1});
  }
  // Records are 46 bytes, and 1424 of them make 65,504 bytes, the most that fit whole in 65,536.
  // So 1425 begins a second run of that size and 2849 a third. Player 1 also checks that a name is
  // not matched by its beginning alone.
  for (int wanted : {1, 1424, 1425, 2849, 3000}) {
    SCOPED_TRACE(wanted);
    TestGame t;
    t.WritePlayers(players);
    t.session.drop.UserName = "Player " + std::to_string(wanted);
    PlayerLogIn(t.game);
    EXPECT_EQ(t.state.Slot, wanted);
    EXPECT_EQ(t.state.Cash, wanted);
  }
  TestGame t;
  t.WritePlayers(players);
  t.session.drop.UserName = "Newcomer";
  t.Type("\r");
  PlayerLogIn(t.game);
  // Log-in leaves the slot at 0; the save then assigns 3001, the place after the 3000 existing
  // records.
  EXPECT_EQ(t.state.Slot, 0);
  PlayerSave(t.game);
  EXPECT_EQ(t.state.Slot, 3001);
}

TEST(PlayerLogIn, ANewPlayerReachesTheFileOnlyWhenSaved) {
  TestGame t;
  t.Type("\r");
  PlayerLogIn(t.game);
  EXPECT_EQ(t.PlayerBytes(), ""); // created empty
  // The working state is changed directly after log-in, so the saved values show that PlayerSave
  // takes Cash and RacesToday from there and not from the Entry built at log-in.
  t.state.Cash = 1234;
  t.state.RacesToday = 2;
  PlayerSave(t.game);
  const std::string bytes = t.PlayerBytes();
  ASSERT_EQ(bytes.size(), 46u);
  const PlayerRecord saved = DecodePlayerRecord(bytes);
  // The ten letters and blanks of the name are filled up with 20 more blanks to the key's 30
  // characters.
  EXPECT_EQ(saved.Name, "JOHN SMITH                    ");
  EXPECT_EQ(saved.Cash, 1234);
  EXPECT_EQ(saved.Date, kToday);
  EXPECT_EQ(saved.RacesToday, 2);
  EXPECT_EQ(t.state.Slot, 1);
}

TEST(PlayerSave, WritesANewPlayerAfterTheLastWholeRecord) {
  TestGame t;
  t.WritePlayers({{"ALICE", 500, kToday, 1}}, "#"); // 47 bytes: the stray byte is ignored
  t.Type("\r");
  PlayerLogIn(t.game);
  EXPECT_EQ(t.state.Slot, 0);
  PlayerSave(t.game);
  const std::string bytes = t.PlayerBytes();
  // The new record starts at byte 46, over the stray byte, so the file holds exactly two records
  // of 46 bytes. Starting at byte 47 would shift it out of step.
  ASSERT_EQ(bytes.size(), 92u);
  EXPECT_EQ(DecodePlayerRecord(bytes).Name.substr(0, 5), "ALICE");
  EXPECT_EQ(DecodePlayerRecord(bytes.substr(46)).Name.substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(t.state.Slot, 2);
}

// The caller's record sits between two others, so a write at the wrong offset or of the wrong
// length would show. Its old date brings payday, which also resets the 3 races to 0.
TEST(PlayerSave, RewritesTheCallersOwnRecordInPlace) {
  TestGame t;
  t.WritePlayers(
      {{"ALICE", 500, kToday, 1}, {"JOHN SMITH", 90, "01-01-1994", 3}, {"ZED", 7, kToday, 0}});
  t.Type("\r");
  PlayerLogIn(t.game);
  t.state.Cash = 2'000'000'000;
  PlayerSave(t.game);
  const std::string bytes = t.PlayerBytes();
  // Three records of 46 bytes: the caller's starts at byte 46 and the next player's at 92.
  ASSERT_EQ(bytes.size(), 138u);
  const PlayerRecord saved = DecodePlayerRecord(bytes.substr(46));
  EXPECT_EQ(saved.Cash, 2'000'000'000);
  EXPECT_EQ(saved.Date, kToday);
  EXPECT_EQ(saved.RacesToday, 0);
  EXPECT_EQ(DecodePlayerRecord(bytes.substr(92)).Name.substr(0, 3), "ZED");
}

// A file cut short of one record (a crash of some other program, a copy gone wrong) holds no
// player: every caller is new, and the first save writes a whole record over the stray bytes.
TEST(PlayerLogIn, AFileShorterThanOneRecordIsAnEmptyLedger) {
  // Lengths 1, 10 and 45: the second spells the caller's own name yet must not match, and the last
  // is one byte short of a record.
  for (const std::string& stray :
       {std::string("J"), std::string("JOHN SMITH"), std::string(45, 'x')}) {
    SCOPED_TRACE(stray.size());
    TestGame t;
    t.dir.Write("RACELOT.USR", stray);
    t.Type("\r");
    PlayerLogIn(t.game);
    EXPECT_FALSE(t.state.Found);
    EXPECT_EQ(t.state.Cash, 1000);
    EXPECT_EQ(t.PlayerBytes(), stray) << "nothing is written before the save";
    PlayerSave(t.game);
    const std::string bytes = t.PlayerBytes();
    ASSERT_EQ(bytes.size(), kPlayerRecordSize);
    EXPECT_EQ(DecodePlayerRecord(bytes).Name, "JOHN SMITH" + std::string(20, ' '));
    EXPECT_EQ(t.state.Slot, 1);
  }
}

// Follows the count through a whole day: three races pass, the fourth raises it to 4 and is
// refused, and the saved 4 turns the caller away at the next log-in.
TEST(DailyLimit, TheFourthRaceOfThreeIsRefusedAndTheCountStaysRaised) {
  TestGame t;
  t.state.DailyRaceLimit = 3;
  t.Type("\r");
  PlayerLogIn(t.game);
  for (int race = 1; race <= 3; ++race) {
    ASSERT_TRUE(RaceEntryCheck(t.game));
    ASSERT_TRUE(CountRace(t.game));
    EXPECT_EQ(t.state.RacesToday, race);
  }
  // At a count of 3 the entry check still says yes, because 3 is not over the limit; the refusal
  // comes from CountRace.
  EXPECT_TRUE(RaceEntryCheck(t.game));
  t.Type("\r");
  EXPECT_FALSE(CountRace(t.game));
  EXPECT_EQ(t.state.RacesToday, 4);
  EXPECT_NE(t.Row(12).find("Sorry, Night Owl International Racecourse is closed for today!"),
            std::string::npos);
  EXPECT_NE(t.Row(14).find("Call back tommorow for more fast pace racing!"), std::string::npos);
  EXPECT_EQ(t.Attr(14, 20), 0x0D);
  // Closed from now on, even at the menu's entry check.
  t.Type("\r");
  EXPECT_FALSE(RaceEntryCheck(t.game));
  PlayerSave(t.game);

  // Calling again on the same day: turned away at log-in, nothing saved.
  const std::string saved = t.PlayerBytes();
  // A fresh state stands for a new call, so the limit has to be set again before the log-in
  // compares the stored count with it.
  t.state = GameState{};
  t.state.DailyRaceLimit = 3;
  t.link.sent.clear();
  // One Enter for the pause over the title screen and one for the pause after the message.
  t.Type("\r\r");
  EXPECT_EQ(t.RunUntilSessionEnds([&] { PlayerLogIn(t.game); }), "Y");
  EXPECT_FALSE(t.state.LoggedIn);
  // The text is looked for in what was sent, since the caller leaves through a closing screen
  // after it. Clearing the buffer beforehand keeps earlier output out of the search.
  EXPECT_NE(t.link.sent.find("You have played the total number of games for today!"),
            std::string::npos);
  EXPECT_NE(t.link.sent.find("Try back another day!"), std::string::npos);
  EXPECT_EQ(t.PlayerBytes(), saved);
}

TEST(DailyLimit, ACountOfThreeSavedReachesTheMenuButThePlayIsRefused) {
  TestGame t;
  t.state.DailyRaceLimit = 3;
  t.WriteStable(testing::NumberedStable(5));
  // A stored count of 3 equals the limit, so log-in lets the caller through without a pause; the
  // Enter typed later answers the closed screen, once the count has gone to 4.
  t.WritePlayers({{"JOHN SMITH", 800, kToday, 3}});
  PlayerLogIn(t.game);
  EXPECT_TRUE(t.state.LoggedIn);
  t.Type("\r");
  PlayRaces(t.game);
  EXPECT_EQ(t.state.RacesToday, 4);
  EXPECT_NE(t.Row(12).find("closed for today!"), std::string::npos);
}

TEST(RaceEntryCheck, ABrokeCallerSeesTheBrokeScreen) {
  TestGame t;
  // Exactly zero already counts as broke. No log-in is needed, because the check reads nothing but
  // the working state.
  t.state.Cash = 0;
  t.Type("\r");
  EXPECT_FALSE(RaceEntryCheck(t.game));
  std::string lower, upper;
  for (int i = 0; i < 48; ++i) {
    lower += "▄";
    upper += "▀";
  }
  // Columns 19 to 66 are 48 cells, the width of the banner's bars.
  EXPECT_EQ(t.Cells(10, 19, 66), lower);
  EXPECT_EQ(t.Cells(12, 19, 66), upper);
  // The { codes of the source text must not appear on the screen; they show up as the change of
  // colour between columns 19 and 21.
  EXPECT_EQ(t.Cells(11, 19, 66), "█ Sorry, You are broke! Try again another day! █");
  EXPECT_EQ(t.Attr(11, 19), 0x14); // red on blue
  EXPECT_EQ(t.Attr(11, 21), 0x1E); // the message in yellow
  EXPECT_EQ(t.Attr(10, 19), 0x04);
}

} // namespace
} // namespace game
