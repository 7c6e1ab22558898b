// racelot-admin against real files in a temporary door directory.
#include "tools/admin_tool.h"

#include "door/bulletins/top_ten.h"
#include "door/testing/test_door.h"
#include "game/player_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tools {
namespace {

// Drives RunAdminTool in-process against real files in a temporary directory and judges it by its
// exit code, its text and the bytes it leaves behind. A test first writes a player file or a score
// file, then calls Run, then reads the files back through the game's own decoder or as plain text.
// The fixture's streams, environment and directory last for one test, so later runs within a test
// see what earlier ones wrote, and several checks rely on that order.
game::PlayerRecord Player(std::string name, std::int32_t cash, std::string date, int races) {
  // Names fill 30 characters with trailing spaces, so a record built here compares equal to one
  // decoded from the file. A longer name would be cut.
  name.resize(30, ' ');
  return {name, cash, date, races};
}

// Holds the test door, whose files and clock the tool works with, and the two streams that catch
// its output.
class AdminToolTest : public ::testing::Test {
protected:
  door::testing::TestDoor t;
  std::ostringstream out, err;

  // Both streams are emptied first, so each check sees the text of the latest run alone.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunAdminTool(args, out, err, t.door);
  }
  // Records go back to back with no header. The tail follows the last one, for bytes that do not
  // fill a record.
  void WritePlayers(const std::vector<game::PlayerRecord>& players, std::string tail = "") {
    std::string bytes;
    for (const auto& p : players) {
      const auto record = game::EncodePlayerRecord(p);
      bytes.append(record.data(), record.size());
    }
    t.dir.Write("RACELOT.USR", bytes + tail);
  }
  // Slots count from 1, as in the tool's listing: slot 2 starts at byte (2 - 1) * 46 = 46. The
  // decoder is handed everything from there to the end of the file, so it has to take its record
  // from the front. A slot that starts past the end makes substr throw.
  game::PlayerRecord Read(int slot) {
    return game::DecodePlayerRecord(
        t.dir.Read("RACELOT.USR").substr(static_cast<std::size_t>(slot - 1) * 46));
  }
  // Makes 2 * 46 + 1 = 93 bytes: two whole records and one stray byte, which listing has to report
  // and rewriting has to keep.
  void WriteTwoPlayers() {
    WritePlayers(
        {Player("JO RAY", 350, "01-28-1994", 3), Player("BOB SMITH", 2500, "01-28-1994", 1)}, "x");
  }
};

TEST_F(AdminToolTest, PlayersAreListedWithTheirDay) {
  WriteTwoPlayers();
  ASSERT_EQ(Run({"players"}), 0) << err.str();
  // The spaces are part of the check. JO RAY is padded to the nine characters of BOB SMITH, two
  // spaces part the columns, and 350 is set right under 2500: 3 + 2 + 1 = 6 spaces between name
  // and cash.
  EXPECT_NE(out.str().find("1  JO RAY      350  01-28-1994            3"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("2 players; 1 stray bytes"), std::string::npos) << out.str();
}

TEST_F(AdminToolTest, ResetPlayerStartsOverOrClearsOnlyTheRaces) {
  WriteTwoPlayers();
  // The name is typed in small letters and still finds BOB SMITH. With --races the cash and the
  // date must survive, because a cleared date would turn the next call into a payday.
  ASSERT_EQ(Run({"reset-player", "bob smith", "--races"}), 0) << err.str();
  EXPECT_EQ(Read(2).RacesToday, 0);
  EXPECT_EQ(Read(2).Cash, 2500);
  EXPECT_EQ(Read(2).Date, "01-28-1994");

  ASSERT_EQ(Run({"reset-player", "Jo Ray"}), 0) << err.str();
  const game::PlayerRecord jo = Read(1);
  // The name stays in the capitals of the file, not in the spelling typed on the command line.
  EXPECT_EQ(jo.Name, Player("JO RAY", 0, "", 0).Name);
  EXPECT_EQ(jo.Cash, 0); // the payday of the next call brings the new player's $1000
  // A cleared date is ten spaces, not an empty string, since the field has a fixed width in the
  // record.
  EXPECT_EQ(jo.Date, std::string(10, ' '));
  EXPECT_EQ(jo.RacesToday, 0);
  // Slot 2 keeps its cash, which shows that rewriting slot 1 does not spill into its neighbour.
  EXPECT_EQ(Read(2).Cash, 2500);
  EXPECT_EQ(t.dir.Read("RACELOT.USR").size(), 93u) << "the stray byte stays";

  // The start of a name is not enough: Jo must not match JO RAY. That is a failure, 1, while an
  // option the command does not know is a usage error, 2.
  EXPECT_EQ(Run({"reset-player", "Jo"}), 1);
  EXPECT_NE(err.str().find("no player named 'Jo'"), std::string::npos);
  EXPECT_EQ(Run({"reset-player", "Jo Ray", "--cash"}), 2);
}

TEST_F(AdminToolTest, ResetDayClearsEveryCountAndWithPaydayTheDates) {
  WriteTwoPlayers();
  ASSERT_EQ(Run({"reset-day"}), 0) << err.str();
  EXPECT_EQ(Read(1).RacesToday, 0);
  EXPECT_EQ(Read(2).RacesToday, 0);
  EXPECT_EQ(Read(1).Date, "01-28-1994");
  EXPECT_EQ(Read(1).Cash, 350);

  // This run starts from the file the first one left, with the counts already 0, so what it adds
  // is the clearing of the dates. Cash stays as it was in both.
  ASSERT_EQ(Run({"reset-day", "--payday"}), 0) << err.str();
  EXPECT_EQ(Read(1).Date, std::string(10, ' '));
  EXPECT_EQ(Read(2).Date, std::string(10, ' '));
  EXPECT_EQ(Read(2).Cash, 2500);
}

TEST_F(AdminToolTest, NoPlayerFileIsAClearMessage) {
  EXPECT_EQ(Run({"players"}), 1);
  EXPECT_NE(err.str().find("no player file " + (t.dir.path() / "RACELOT.USR").string() +
                           ": no visit has been saved yet"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Run({"reset-day"}), 1);
  // A reset with nothing to reset must not leave an empty player file behind.
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "RACELOT.USR"));
}

TEST_F(AdminToolTest, RebuildWritesTheBulletinsWhereTheScoreFileSays) {
  // The folder is in small letters on disk while the score file names it BLT with a backslash, so
  // the DOS-style name has to be matched to the real one.
  std::filesystem::create_directory(t.dir.path() / "blt");
  std::vector<std::string> lines = {"BLT\\SCORES.TXT", " 2500 ,Bob Smith", " 350 ,Jo Ray"};
  // A score file is one line with the bulletin's path and ten places, 11 lines in all; the resize
  // fills places 3 to 10.
  lines.resize(11, " 0 ,NO NAME");
  t.files->WriteLines("RACELOT.BUL", lines);

  ASSERT_EQ(Run({"rebuild-bulletins"}), 0) << err.str();
  const std::string plain = t.dir.Read("blt/SCORES.TXT");
  EXPECT_NE(plain.find(" 1. Bob Smith"), std::string::npos) << plain;
  // The date and time come from the test door's clock, which is why they can be compared
  // literally.
  EXPECT_NE(plain.find("Last updated on 01-28-1994 at 14:05"), std::string::npos);
  // The colour bulletin takes its name from the plain one with a G after the stem, and the escape
  // sequence shows that it holds ANSI colours.
  EXPECT_NE(t.dir.Read("blt/SCORESG.TXT").find("\x1b[1;31;40m"), std::string::npos);

  ASSERT_EQ(Run({"scores"}), 0) << err.str();
  EXPECT_NE(out.str().find("   1  Bob Smith   2500"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("bulletins: BLT\\SCORES.TXT and BLT\\SCORESG.TXT"), std::string::npos);

  ASSERT_EQ(Run({"reset-scores"}), 0) << err.str();
  // Resetting empties the ten places but keeps the path line, without which the bulletins could
  // not be found again. They are rewritten in the same run, so the old leader is gone from them
  // too.
  const auto score_file = t.files->ReadLines("RACELOT.BUL");
  ASSERT_EQ(score_file.size(), 11u);
  EXPECT_EQ(score_file[0], "BLT\\SCORES.TXT");
  EXPECT_EQ(score_file[1], " 0 ,NO NAME");
  EXPECT_EQ(t.dir.Read("blt/SCORES.TXT").find("Bob Smith"), std::string::npos);
}

TEST_F(AdminToolTest, TheWebFilesOnDemandAndBesideRebuiltBulletins) {
  std::vector<std::string> lines = {"RACELOT.BLT", " 2500 ,Bob Smith"};
  lines.resize(11, " 0 ,NO NAME");
  t.files->WriteLines("RACELOT.BUL", lines);
  // The board's name is the second line of the node's configuration; the blanks and the tab around
  // it must not reach the page.
  t.files->WriteLines("node1.cfg", {"DOOR.SYS", "  The Paddock\t", "Sam", "Sysop", "5"});
  std::filesystem::create_directory(t.dir.path() / "www");

  ASSERT_EQ(Run({"web", "www", "node1.cfg"}), 0) << err.str();
  EXPECT_NE(t.dir.Read("www/racelot.json").find("\"board\": \"The Paddock\""), std::string::npos);
  EXPECT_NE(t.dir.Read("www/racelot.html").find("<td class=\"name\">Bob Smith</td>"),
            std::string::npos);

  // In a league, the table racelot-league keeps goes beside the board's, as at a caller's visit;
  // without it the sysop is told why the page has the board's table alone.
  t.dir.Write("RACELOT.LGE", "league = 7\nboard = 1\naddress = 2:250/1\ninbound = IN\n"
                             "outbound = OUT\nsecret = KEY\nmember = 1, 2:250/1, KEY, Paddock\n");
  ASSERT_EQ(Run({"web", "www"}), 0) << err.str();
  EXPECT_EQ(t.dir.Read("www/racelot.html").find("id=\"league\""), std::string::npos);
  EXPECT_NE(err.str().find("racelot-admin: web page without the league's table: "
                           "LEAGUE/WEBTABLE.DAT is not there yet"),
            std::string::npos)
      << err.str();
  std::filesystem::create_directory(t.dir.path() / "LEAGUE");
  // An entry is score, player and board, parted by tabs.
  t.dir.Write("LEAGUE/WEBTABLE.DAT", "RACELOT LEAGUE TABLE 1\nname\t\nmade\t2026-12-21T13:50:00\n"
                                     "entry\t9000\tSam Lee\tNight Owl\n");
  ASSERT_EQ(Run({"web", "www"}), 0) << err.str();
  EXPECT_NE(t.dir.Read("www/racelot.html").find("<td class=\"from\">Night Owl</td>"),
            std::string::npos);
  EXPECT_EQ(err.str(), "");
  // Without the league's configuration the runs below are again those of a board in no league.
  std::filesystem::remove(t.dir.path() / "RACELOT.LGE");

  EXPECT_EQ(Run({"web"}), 2);
  EXPECT_EQ(Run({"web", "nowhere"}), 1);
  EXPECT_NE(err.str().find("nowhere"), std::string::npos) << err.str();

  // The folder is emptied so that the page found below must come from rebuild-bulletins and not
  // from the web runs above.
  std::filesystem::remove_all(t.dir.path() / "www");
  std::filesystem::create_directory(t.dir.path() / "www");
  // With this setting on, both rebuild-bulletins and reset-scores write the page without being
  // given a folder.
  t.environment.values["RACELOT_WEB_DIR"] = "www";
  ASSERT_EQ(Run({"rebuild-bulletins", "node1.cfg"}), 0) << err.str();
  EXPECT_NE(t.dir.Read("www/racelot.html").find("Bob Smith"), std::string::npos);
  ASSERT_EQ(Run({"reset-scores"}), 0) << err.str();
  EXPECT_EQ(t.dir.Read("www/racelot.html").find("Bob Smith"), std::string::npos);
}

TEST_F(AdminToolTest, ScoresWithoutAScoreFileSaySo) {
  EXPECT_EQ(Run({"scores"}), 1);
  EXPECT_NE(err.str().find("no score file " + (t.dir.path() / "RACELOT.BUL").string()),
            std::string::npos)
      << err.str();
  // One line cannot hold a path and ten places, so the file counts as damaged, which is reported
  // differently from a missing one.
  t.dir.Write("RACELOT.BUL", "x\r\n");
  EXPECT_EQ(Run({"scores"}), 1);
  EXPECT_NE(err.str().find("is damaged"), std::string::npos) << err.str();
  EXPECT_EQ(Run({"-d", (t.dir.path() / "nowhere").string(), "players"}), 1);
  EXPECT_NE(err.str().find("cannot change to the door directory"), std::string::npos);
  EXPECT_EQ(Run({"promote"}), 2);
}

TEST_F(AdminToolTest, OptionsGoBeforeOrAfterTheCommandWord) {
  WriteTwoPlayers();
  const auto elsewhere = std::filesystem::temp_directory_path();
  const std::string dir = t.dir.path().string();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"players", "-d", dir},
                                               {"players", "--dir=" + dir},
                                               {"--dir", dir, "players"},
                                               {"reset-day", "--payday", "-d", dir}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // Every pass starts outside the door directory, because -d changes the directory of the whole
    // process and the pass before would otherwise have done the work for this one.
    std::filesystem::current_path(elsewhere);
    EXPECT_EQ(Run(args), 0) << err.str();
  }
  EXPECT_EQ(Read(1).Date, std::string(10, ' ')) << "reset-day --payday ran in the -d folder";

  // The version replaces the command: the output is compared whole, so a player list after it
  // would fail the test.
  EXPECT_EQ(Run({"players", "--version"}), 0);
  EXPECT_EQ(out.str(), "racelot-admin 1.0\n");
  EXPECT_EQ(Run({"players", "-h"}), 0);
  EXPECT_EQ(out.str().rfind("usage: racelot-admin", 0), 0u);
  EXPECT_EQ(Run({"players", "-x"}), 2);
  EXPECT_EQ(err.str().rfind("racelot-admin: unknown option -x\n", 0), 0u) << err.str();
  // As the last word, -d has no value to take, which is a usage error and not a fallback to the
  // current directory.
  EXPECT_EQ(Run({"players", "-d"}), 2);
  EXPECT_NE(err.str().find("-d needs the door directory"), std::string::npos) << err.str();
}

} // namespace
} // namespace tools
