// The league's top ten across boards, its bulletins and the game's view of them.
#include "league/standings.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

namespace league {
namespace {

// Builds a board's full list from its first few places; the rest stay "NO NAME" with 0. The list
// has a fixed size, so no more than ten entries may be given.
door::TopTen Board(std::vector<door::TopTenEntry> entries) {
  door::TopTen top;
  top.fill({0, "NO NAME"});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    top[i] = entries[i];
  }
  return top;
}

TEST(LeagueStandings, TheTenBestOfAllBoardsWithTheirBoardsNames) {
  // The boards are passed as 3, 1, 2, so a result in input order would fail. Seven of their thirty
  // places are used, which leaves three league places to fill.
  const std::vector<BoardStanding> boards = {
      {3, "Far Away", Board({{700, "Ann Lee"}, {300, "Bo"}})},
      {1, "The Paddock", Board({{700, "Jo Ray"}, {500, "Ann Lee"}, {-5, "Debt"}})},
      {2, "Hoof\x1b[2Jbeats", Board({{900, "Sam\x07"}, {0, "Zero Cash"}})},
  };
  const std::vector<LeagueEntry> top = LeagueTopTen(boards);
  ASSERT_EQ(top.size(), 10u);
  const std::vector<LeagueEntry> expected = {
      {900, "Sam ", "Hoof [2Jbeats"}, // control characters shown as blanks
      {700, "Jo Ray", "The Paddock"}, // equal scores: the lower board number first
      {700, "Ann Lee", "Far Away"},
      {500, "Ann Lee", "The Paddock"}, // the same name on two boards is two players
      {300, "Bo", "Far Away"},
      {0, "Zero Cash", "Hoof [2Jbeats"},
      {-5, "Debt", "The Paddock"},
      {0, "NO NAME", ""}, // unused places of the boards take no league place
      {0, "NO NAME", ""},
      {0, "NO NAME", ""},
  };
  EXPECT_EQ(top, expected);
}

TEST(LeagueStandings, BulletinsHaveTheScoreboardsFrameWithTheBoardBesideEachName) {
  const std::vector<LeagueEntry> top =
      LeagueTopTen({{1, "The Paddock", Board({{900, "Jo Ray"}, {800, std::string(40, 'L')}})}});
  const door::BulletinLines lines = RenderLeagueBulletins({2026, 12, 21, 9, 5, 0}, top);
  // Title, date, rule, ten places and the closing rule make 14 lines, and the wrapped score makes
  // 15.
  ASSERT_EQ(lines.plain.size(), 15u); // the long name's score on a line of its own
  // Centred on 80 columns: the title has 22 characters, and (80 - 22) / 2 = 29 blanks go before
  // it.
  EXPECT_EQ(lines.plain[0], std::string(29, ' ') + "RACELOT League Top Ten");
  EXPECT_EQ(lines.plain[1].substr(22), "Last updated on 12-21-2026 at 09:05");
  EXPECT_EQ(lines.plain[2], std::string(79, '='));
  EXPECT_EQ(lines.plain[3], "           1. Jo Ray                   The Paddock             900");
  // The second place has 14 columns before the name, then 40 letters, a blank and 11 for the
  // board, 66 in all. That runs into the score's field, so the score moves to the next line, where
  // it still ends in column 66 like the 900 above.
  EXPECT_EQ(lines.plain[5], std::string(56, ' ') + "       800");
  EXPECT_EQ(lines.plain[14], std::string(79, '='));
  // The colour bulletin keeps the long entry on one line, so its closing rule stands at index 13
  // and not 14.
  EXPECT_EQ(lines.colour.size(), 14u);
  EXPECT_EQ(lines.colour[3], "\x1b[1;31;40m\x1b[11C 1. Jo Ray                   The Paddock"
                             "\x1b[1;31;40m\x1b[9C       900");
  EXPECT_EQ(lines.colour[13], "\x1b[1;33;40m" + std::string(79, '\xCD'));
}

struct LeagueView : ::testing::Test {
  door::testing::TestDoor t{{.minutes_left = 60}};
  // Looks at each of the 24 rows by itself, so a text that wraps onto the next row is not found.
  bool ScreenHas(const std::string& text) {
    for (int row = 1; row <= 24; ++row) {
      if (t.console.Screen().RowText(row).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  void WriteConfig(const std::string& extra) {
    t.dir.Write("RACELOT.LGE", "league = 7\r\nboard = 1\r\naddress = 2:250/1\r\ninbound = IN\r\n"
                               "outbound = OUT\r\nsecret = LEAGUE.KEY\r\n"
                               "member = 1, 2:250/1, KEY, The Paddock\r\n" +
                                   extra);
  }
};

TEST_F(LeagueView, WithoutALeagueTheGameShowsNothingMore) {
  // Compared with what was sent before the call, so that anything the door sent while it was set
  // up does not count.
  const std::string before = t.link.sent;
  ShowLeagueStandings(t.door);
  EXPECT_EQ(t.link.sent, before);
  EXPECT_TRUE(t.session.visit.LogNotes.empty());
}

TEST_F(LeagueView, ABrokenConfigurationIsNoLeagueAndANoteForTheLog) {
  // The only member is board 1, so a link to board 9 makes the configuration fail while the file
  // itself is present.
  WriteConfig("link = 9\r\n");
  const std::string before = t.link.sent;
  ShowLeagueStandings(t.door);
  ShowLeagueStandings(t.door); // noted once
  EXPECT_EQ(t.link.sent, before);
  EXPECT_EQ(t.session.visit.LogNotes,
            (std::vector<std::string>{
                "no league: RACELOT.LGE line 8: link 9 is not a member of the league"}));
}

TEST_F(LeagueView, ShowsTheLeaguesBulletinThenWaitsForAKey) {
  WriteConfig("bulletin = BLT/LEAGUE.TXT\r\n");
  // The key has to be waiting before the call, since ShowLeagueStandings ends by asking for Enter.
  // Each call uses one up, hence the second Receive further down.
  t.link.Receive("\r");
  ShowLeagueStandings(t.door); // nothing received yet
  EXPECT_TRUE(ScreenHas("The league's standings have not come in yet."));

  std::filesystem::create_directories(t.dir.path() / "BLT");
  WriteLeagueBulletins(
      *t.files, "BLT/LEAGUE.TXT",
      RenderLeagueBulletins({2026, 12, 21, 9, 5, 0},
                            LeagueTopTen({{1, "The Paddock", Board({{900, "Jo {Ray}"}})}})));
  EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "BLT/LEAGUEG.TXT"));
  t.link.Receive("\r");
  ShowLeagueStandings(t.door);
  EXPECT_TRUE(ScreenHas("RACELOT League Top Ten"));
  EXPECT_TRUE(ScreenHas(" 1. Jo {Ray}                 The Paddock"));
  // Row 4 is first place, after title, date and rule, and takes the fourth viewer colour, 12. The
  // mask keeps the foreground half of the attribute.
  EXPECT_EQ(t.console.Screen().CellAt(4, 12).attr & 0x0F, 12);
}

} // namespace
} // namespace league
