// The scoreboard's operations on real files in a temporary folder.
#include "door/bulletins/top_ten.h"

#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::vector<std::string> Lines(const std::string& crlf_text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < crlf_text.size()) {
    const auto end = crlf_text.find("\r\n", start);
    lines.push_back(crlf_text.substr(start, end - start));
    start = end == std::string::npos ? crlf_text.size() : end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line + "\r\n";
  }
  return out;
}

struct Scoreboard {
  door::testing::TestDoor t{{.minutes_left = 60}}; // time for the viewer's pause
  Scoreboard() {
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
    t.session.drop.UserName = "JO RAY";
  }
  std::vector<std::string> ScoreLines() { return Lines(t.dir.Read("RACELOT.BUL")); }
};

struct ScoreboardFiles : ::testing::Test, Scoreboard {};

TEST_F(ScoreboardFiles, FirstUseCreatesTheScoreFileAndBothBulletins) {
  door::TopTenUpdate(t.door, 500);

  const std::vector<std::string> score = ScoreLines();
  ASSERT_EQ(score.size(), 11u);
  EXPECT_EQ(score[0], "RACELOT.BLT");
  EXPECT_EQ(score[1], " 500 ,Jo Ray");
  for (std::size_t i = 2; i < score.size(); ++i) {
    EXPECT_EQ(score[i], " 0 ,NO NAME");
  }
  EXPECT_EQ(t.session.BulletinPath, "RACELOT.BLT");

  door::TopTen board;
  board.fill({0, "NO NAME"});
  board[0] = {500, "Jo Ray"};
  const door::TopTenFiles expected =
      door::RenderTopTen("RACELOT", t.clock.Now(), "RACELOT.BLT", board);
  EXPECT_EQ(t.dir.Read("RACELOT.BLT"), Joined(expected.plain_bulletin));
  EXPECT_EQ(t.dir.Read("RACELOTG.BLT"), Joined(expected.colour_bulletin));
}

TEST_F(ScoreboardFiles, AnUnchangedBoardIsWrittenAgainWithTheNewTime) {
  door::TopTenUpdate(t.door, 500);
  const std::vector<std::string> before = Lines(t.dir.Read("RACELOT.BLT"));
  t.clock.Advance(std::int64_t{3} * 60 * 1000);
  door::TopTenUpdate(t.door, 500); // equal to the listed score: no change
  const std::vector<std::string> after = Lines(t.dir.Read("RACELOT.BLT"));
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 1) {
      EXPECT_NE(before[i], after[i]);
      EXPECT_TRUE(after[i].ends_with("at 14:08"));
    } else {
      EXPECT_EQ(before[i], after[i]);
    }
  }
}

TEST_F(ScoreboardFiles, ADamagedScoreFileStartsAgainFromTheTemplate) {
  t.dir.Write("RACELOT.BUL", "123456789"); // 9 bytes
  door::TopTenUpdate(t.door, 0);
  const std::vector<std::string> score = ScoreLines();
  ASSERT_EQ(score.size(), 11u);
  EXPECT_EQ(score[0], "RACELOT.BLT");
  EXPECT_EQ(score[1], " 0 ,NO NAME");
}

TEST_F(ScoreboardFiles, AScoreFileWithTooFewLinesIsARunTimeError) {
  std::string ten_lines = "RACELOT.BLT\r\n";
  for (int i = 0; i < 9; ++i) {
    ten_lines += " 5 ,Somebody\r\n";
  }
  t.dir.Write("RACELOT.BUL", ten_lines);
  try {
    door::TopTenUpdate(t.door, 100);
    ADD_FAILURE() << "ten lines must be a run-time error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
  }
  EXPECT_EQ(t.dir.Read("RACELOT.BUL"), ten_lines);
}

TEST_F(ScoreboardFiles, TheBulletinsGoWhereTheSysopPointsThem) {
  std::filesystem::create_directories(t.dir.path() / "bbs" / "blt");
  t.environment.values["RACELOT_DRIVE_C"] = t.dir.path().string();
  std::string score = "C:\\BBS\\BLT\\SCORES.TXT\r\n";
  for (int i = 0; i < 10; ++i) {
    score += "0,NO NAME\r\n";
  }
  t.dir.Write("RACELOT.BUL", score);
  door::TopTenUpdate(t.door, 70);
  // The existing folders are found without regard to case; the files get the names as given.
  EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "bbs" / "blt" / "SCORES.TXT"));
  EXPECT_TRUE(std::filesystem::exists(t.dir.path() / "bbs" / "blt" / "SCORESG.TXT"));
  EXPECT_EQ(ScoreLines()[0], "C:\\BBS\\BLT\\SCORES.TXT");
  EXPECT_EQ(ScoreLines()[1], " 70 ,Jo Ray");
}

// A neighbour who may write the door folder plants a score file of their own whose first line
// names a file of the door's user: the update and the viewer keep to the bulletins of the door
// folder, the score file gets the door folder's path back, and the
// session log says why. A score file of root's is the sysop's own and is followed.
TEST(ScoreboardFileOwner, OnlyAScoreFileOfTheDoorsUserOrRootPointsTheBulletinsElsewhere) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a score file of another user needs root to make";
  }
  struct Case {
    const char* name;
    uid_t owner;
    bool followed;
  } cases[] = {
      {"a neighbour's score file", 65534, false},
      {"root's score file", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scoreboard board;
    door::testing::TestDoor& door = board.t;
    const std::string private_file = door.dir.Write("home/profile", "the door user's own\n");
    std::string score = private_file + "\r\n";
    for (int i = 0; i < 10; ++i) {
      score += "0,NO NAME\r\n";
    }
    const auto plant = [&] {
      const std::string planted = door.dir.Write("RACELOT.BUL", score);
      ASSERT_EQ(::chown(planted.c_str(), c.owner, c.owner), 0);
    };
    plant();
    door::TopTenUpdate(door.door, 70);

    EXPECT_EQ(door.dir.Read("home/profile") == "the door user's own\n", !c.followed);
    EXPECT_EQ(std::filesystem::exists(door.dir.path() / "RACELOT.BLT"), !c.followed);
    EXPECT_EQ(board.ScoreLines()[0], c.followed ? private_file : "RACELOT.BLT");
    EXPECT_EQ(door.session.BulletinPath, c.followed ? private_file : "RACELOT.BLT");
    const auto& notes = door.session.visit.LogNotes;
    if (c.followed) {
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      ASSERT_EQ(notes.size(), 1u) << "said once";
      EXPECT_NE(notes[0].find(private_file), std::string::npos) << notes[0];
      EXPECT_NE(notes[0].find("user 65534"), std::string::npos) << notes[0];
      plant();
      door.link.Receive("\r");
      door::TopTenShow(door.door, "N");
      EXPECT_NE(door.link.sent.find("Top Ten Scores"), std::string::npos);
      EXPECT_EQ(door.link.sent.find("own"), std::string::npos) << "the private file was shown";
    }
  }
}

TEST_F(ScoreboardFiles, AMissingBulletinFolderIsARunTimeErrorAndLeavesTheScoresAlone) {
  std::string score = "NOWHERE\\SCORES.TXT\r\n";
  for (int i = 0; i < 10; ++i) {
    score += "0,NO NAME\r\n";
  }
  t.dir.Write("RACELOT.BUL", score);
  EXPECT_THROW(door::TopTenUpdate(t.door, 70), platform::RuntimeError);
  EXPECT_EQ(t.dir.Read("RACELOT.BUL"), score);
}

// Every byte of a file the BBS shows other callers is printable or a line end; the colour
// bulletin's own colour and cursor sequences aside.
std::string ControlsLeft(std::string text) {
  std::string left;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\x1b' && at + 1 < text.size() && text[at + 1] == '[') {
      const auto end = text.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && (text[end] == 'm' || text[end] == 'C')) {
        at = end;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 32 || byte == 127) && text[at] != '\r' && text[at] != '\n') {
      left += text[at];
    }
  }
  return left;
}

TEST_F(ScoreboardFiles, ACallersTerminalControlsReachNoFileOthersRead) {
  t.session.drop.UserName = "EVIL\x1b]0;OWNED\x07\x1b[2JCALLER";
  door::TopTenUpdate(t.door, 700);
  t.session.drop.UserName = "JO RAY";
  door::TopTenUpdate(t.door, 500);

  for (const char* file : {"RACELOT.BUL", "RACELOT.BLT", "RACELOTG.BLT"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ControlsLeft(t.dir.Read(file)), "");
  }
  EXPECT_EQ(ScoreLines()[1], " 700 ,Evil ]0;Owned  [2Jcaller");
  EXPECT_EQ(ScoreLines()[2], " 500 ,Jo Ray");

  // The same caller again is the same entry, not a second one.
  t.session.drop.UserName = "EVIL\x1b]0;OWNED\x07\x1b[2JCALLER";
  door::TopTenUpdate(t.door, 800);
  EXPECT_EQ(ScoreLines()[1], " 800 ,Evil ]0;Owned  [2Jcaller");
  EXPECT_EQ(ScoreLines()[3], " 0 ,NO NAME");
}

TEST_F(ScoreboardFiles, AScoreFileIsReadWholeWhateverBytesANameHolds) {
  // An older door wrote names raw: a Ctrl-Z (the DOS end of file) inside one must not cut the
  // scoreboard short, and the board written back holds it no more.
  std::string score = "RACELOT.BLT\r\n 900 ,Cut\x1aShort\r\n 800 ,Esc\x1b[2J\r\n";
  for (int i = 0; i < 8; ++i) {
    score += "0,NO NAME\r\n";
  }
  t.dir.Write("RACELOT.BUL", score + "\x1a"); // and a DOS editor's final Ctrl-Z
  door::TopTenUpdate(t.door, 850);
  const std::vector<std::string> lines = ScoreLines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], " 900 ,Cut Short");
  EXPECT_EQ(lines[2], " 850 ,Jo Ray");
  EXPECT_EQ(lines[3], " 800 ,Esc [2J");
  EXPECT_EQ(ControlsLeft(t.dir.Read("RACELOTG.BLT")), "");
}

} // namespace
