// The instructions and the About screen as the caller's screen shows them.
#include "game/menu_actions.h"

#include "door/testing/test_door.h"
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

namespace {

struct StaticScreens : ::testing::Test {
  door::testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  platform::SeededRandom random{1};
  game::Game game{t.door, random, {}};

  StaticScreens() {
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
    t.session.names.GameVersion = " 1.0";
    t.link.Receive("\r");
  }
  std::string Row(int row) { return t.console.Screen().RowText(row); }
  // The row without its trailing blanks.
  std::string Text(int row) {
    const std::string text = Row(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int Foreground(int row, int col) { return t.console.Screen().CellAt(row, col).attr & 0x0F; }
  // Cells up to the last non-blank one.
  int Width(int row) {
    for (int col = 80; col >= 1; --col) {
      if (t.console.Screen().CellAt(row, col).ch != ' ') {
        return col;
      }
    }
    return 0;
  }
};

TEST_F(StaticScreens, InstructionsWordForWord) {
  game::ShowInstructions(game);
  EXPECT_EQ(Text(2), "How To Play!");
  EXPECT_EQ(Text(3), "▀▀▀▀▀▀▀▀▀▀▀▀");
  EXPECT_EQ(Foreground(3, 1), 8);
  EXPECT_EQ(Text(7),
            "to wager on. There is no other types of bets other that the WIN BET. You will");
  // "{" and "}" are two different colour codes, so neither finds its partner: both stay visible
  // and the line keeps its own colour.
  EXPECT_EQ(Text(11),
            "When you win. You will be paid ({YOUR BET x THE ODDS} + YOUR BET). That means,");
  EXPECT_EQ(Foreground(11, 1), 11);
  EXPECT_EQ(Foreground(11, 34), 11);
  EXPECT_EQ(Text(17),
            "The Top Score Bulletin will display the top ten players with the most money on.");
  EXPECT_EQ(Text(21), "own a horse and you bet on him in the race, you will win Double your bet.");
  for (int row : {1, 10, 13, 16, 19, 22}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(row), "");
  }
}

TEST_F(StaticScreens, AboutKeepsItsRowsColumnsAndColours) {
  game::ShowAbout(game);
  for (int row : {2, 3, 4}) {
    SCOPED_TRACE(row);
    EXPECT_LE(Width(row), 24);
    EXPECT_EQ(Foreground(row, 1), 9);
  }
  for (int row : {5, 6, 7}) {
    SCOPED_TRACE(row);
    EXPECT_LE(Width(row), 24);
    EXPECT_EQ(Foreground(row, 1), 14);
  }
  EXPECT_EQ(Width(8), 78);
  EXPECT_EQ(Foreground(8, 78), 13);
  EXPECT_EQ(Text(10).rfind("RACELOT.EXE Version 1.0 ", 0), 0u);
  EXPECT_EQ(Foreground(10, 1), 12);
  const struct {
    int row;
    int colour;
  } colours[] = {{11, 9}, {12, 11}, {14, 13}, {15, 9}, {16, 15}, {18, 11}, {19, 13}, {20, 9}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.row);
    EXPECT_GT(Width(c.row), 0);
    EXPECT_EQ(Foreground(c.row, 1), c.colour);
  }
  EXPECT_EQ(Row(21).find_first_not_of(' '), 54u); // column 55
  EXPECT_EQ(Foreground(21, 55), 15);
  for (int row : {1, 9, 13, 17, 22}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Text(row), "");
  }
}

} // namespace
