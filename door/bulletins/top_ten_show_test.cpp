// The scoreboard viewer against a headless screen and a scripted caller.
#include "door/bulletins/top_ten.h"

#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace {

// Runs the scoreboard viewer on real files in a temporary folder and checks what the caller would
// see. Each test gets a fresh door with the game and caller names set, then makes its board either
// through TopTenUpdate or by writing the score file and bulletin itself. Keystrokes are queued
// with Receive before TopTenShow is called, because the viewer reads its answer and its closing
// Enter during that call. Results are read back from the screen rows, the bytes sent on the link
// and the files left behind.
struct ScoreboardViewer : ::testing::Test {
  door::testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  ScoreboardViewer() {
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
    t.session.drop.UserName = "JO RAY";
  }
  std::string Row(int row) { return t.console.Screen().RowText(row); }
  int Foreground(int row, int col) { return t.console.Screen().CellAt(row, col).attr & 0x0F; }
  bool ScreenHas(const std::string& text) {
    for (int row = 1; row <= 23; ++row) {
      if (Row(row).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(ScoreboardViewer, ACallerWhoDeclinesSeesNothingMore) {
  // No Enter is needed: the question takes one character and enters it by itself. The lower-case
  // "y" and "n" also cover both case-blind checks.
  t.link.Receive("n");
  door::TopTenShow(t.door, "y");
  EXPECT_NE(Row(11).find("Would you like to see the Top Ten List? [Y/n] >"), std::string::npos);
  EXPECT_EQ(Row(11).find("Would"), 16u);
  EXPECT_FALSE(ScreenHas("Top Ten Scores"));
}

TEST_F(ScoreboardViewer, ShowsThePlainBulletinInTheBulletinsColours) {
  t.session.drop.UserName = "{SAM} ^LEE^"; // colour-code characters stay literal
  door::TopTenUpdate(t.door, 900);
  t.session.drop.UserName = "JO RAY";
  door::TopTenUpdate(t.door, 500);
  t.link.Receive("Y\r"); // any answer but N goes on; Enter ends the pause
  door::TopTenShow(t.door, "Y");

  // The 22-character title centred in 80 columns leaves (80 - 22) / 2 = 29 blanks.
  EXPECT_EQ(Row(1).find("RACELOT Top Ten Scores"), 29u);
  EXPECT_NE(Row(2).find("Last updated on 01-28-1994 at 14:05"), std::string::npos);
  EXPECT_EQ(Row(3).substr(0, 79), std::string(79, '='));
  EXPECT_EQ(Row(4).substr(0, 25), "           1. {Sam} ^Lee^");
  EXPECT_EQ(Row(4).substr(56, 10), "       900");
  EXPECT_EQ(Row(5).substr(0, 20), "           2. Jo Ray");
  EXPECT_EQ(Row(13).substr(0, 21), "          10. NO NAME");
  // Columns count from 1 here, but string offsets above count from 0: the score at offsets 56 to
  // 65 ends in column 66.
  const struct {
    int row;
    int col;
    int colour;
  } colours[] = {{1, 30, 15}, {2, 23, 10}, {3, 1, 14},   {4, 12, 12},
                 {4, 66, 12}, {5, 12, 11}, {13, 12, 11}, {14, 1, 14}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(Foreground(c.row, c.col), c.colour);
  }
}

TEST_F(ScoreboardViewer, ABulletinWrittenWithRawControlsSendsNoneToTheCaller) {
  std::string score = "OLD.BLT\r\n";
  for (int i = 0; i < 10; ++i) {
    score += "0,NO NAME\r\n";
  }
  t.dir.Write("RACELOT.BUL", score);
  std::string bulletin = "title\r\ndate\r\n===\r\n 1. Evil\x1b]0;OWNED\x07\x1b[2J\x1a\r\n";
  // Three heading lines, the rank 1 line and these ten make the 14 lines the viewer requires.
  for (int i = 0; i < 10; ++i) {
    bulletin += "rank\r\n";
  }
  t.dir.Write("OLD.BLT", bulletin);
  t.link.Receive("\r");
  door::TopTenShow(t.door, "N");
  EXPECT_EQ(Row(1).substr(0, 5), "title") << "nothing cleared the screen";
  // Each control byte becomes one blank, so the neighbouring BEL and ESC leave two before "[2J".
  EXPECT_EQ(Row(4).substr(0, 22), " 1. Evil ]0;OWNED  [2J");
  EXPECT_EQ(t.link.sent.find("\x1b]"), std::string::npos);
  EXPECT_EQ(t.link.sent.find('\a'), std::string::npos);
}

TEST_F(ScoreboardViewer, ADamagedScoreFileIsEmptiedAndReported) {
  // Nine bytes is one short of the smallest size accepted as a score file.
  t.dir.Write("RACELOT.BUL", "123456789");
  t.link.Receive("\r");
  door::TopTenShow(t.door, "N");
  // The screen is cleared and two new lines follow, which puts the message on row 3.
  EXPECT_NE(Row(3).find("Sorry, couldn't find the Top Ten List!"), std::string::npos);
  EXPECT_NE(t.link.sent.find("Sorry, couldn't find the Top Ten List!"), std::string::npos);
  EXPECT_NE(t.link.sent.find('\a'), std::string::npos);
  EXPECT_EQ(t.dir.Read("RACELOT.BUL"), "");

  // The next update starts the board afresh.
  door::TopTenUpdate(t.door, 10);
  EXPECT_EQ(t.dir.Read("RACELOT.BUL").substr(0, 13), "RACELOT.BLT\r\n");
}

TEST_F(ScoreboardViewer, NoScoreFileAndNoKnownBulletinIsReportedToo) {
  // Without a score file the bulletin path stays empty, a different way to the same message than
  // the damaged file takes.
  t.link.Receive("\r");
  door::TopTenShow(t.door, "N");
  EXPECT_TRUE(ScreenHas("Sorry, couldn't find the Top Ten List!"));
}

TEST_F(ScoreboardViewer, AShortBulletinIsARunTimeError) {
  std::string score = "SHORT.BLT\r\n";
  for (int i = 0; i < 10; ++i) {
    score += "0,NO NAME\r\n";
  }
  t.dir.Write("RACELOT.BUL", score);
  t.dir.Write("SHORT.BLT", "one\r\ntwo\r\n");
  try {
    // No key is queued: the error comes before any line is shown and before the pause.
    door::TopTenShow(t.door, "N");
    ADD_FAILURE() << "a bulletin of two lines must be a run-time error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
  }
}

} // namespace
