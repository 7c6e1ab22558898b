// racelot-league's command line: its commands, its exit codes and the key it prints.
#include "tools/league_tool.h"

#include "door/bulletins/web_league_internal.h"
#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tools {
namespace {

// Runs the league tool in-process on a temporary door directory and checks exit codes, messages
// and the files it leaves. Run puts -d and that directory before the arguments, so no test depends
// on the current directory, and it empties both streams so that checks see the latest run alone.
// Tests that need a key go through keygen first, because the board's own member line has to
// contain the public key it prints.
struct LeagueTool : ::testing::Test {
  platform::testing::TempDir dir;
  platform::MapEnvironment environment;
  platform::testing::FakeClock clock;
  std::ostringstream out;
  std::ostringstream err;
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), {"-d", dir.path().string()});
    return RunLeagueTool(args, out, err, environment, clock);
  }
};

TEST_F(LeagueTool, UsageErrorsAndAMissingOrBrokenConfigurationFail) {
  // There is no configuration yet, so the 2 shows that the command word is judged before any file
  // is read. A proper command in the same empty directory gives 1.
  EXPECT_EQ(Run({"trade"}), 2);
  EXPECT_NE(err.str().find("unknown command 'trade'"), std::string::npos);
  EXPECT_EQ(Run({"send", "now"}), 2);
  EXPECT_EQ(Run({"status"}), 1);
  EXPECT_EQ(err.str(), "racelot-league: no RACELOT.LGE in " + dir.path().string() +
                           ": this board is in no league\n");
  // Two faults in one file, an unknown key and a missing board line, must both be reported in a
  // single run, each line with the program's name in front.
  dir.Write("RACELOT.LGE", "league = 7\ncolour = blue\n");
  EXPECT_EQ(Run({"receive"}), 1);
  EXPECT_NE(err.str().find("racelot-league: RACELOT.LGE line 2: unknown key \"colour\"\n"
                           "racelot-league: RACELOT.LGE: no \"board\" line"),
            std::string::npos)
      << err.str();
}

TEST_F(LeagueTool, KeygenPrintsThePublicKeyAndNeverMakesASecondOne) {
  // The secret line by itself is enough for keygen; any other command would refuse this file as
  // incomplete.
  dir.Write("RACELOT.LGE", "secret = KEYS/BOARD.KEY\n");
  std::filesystem::create_directory(dir.path() / "KEYS");
  ASSERT_EQ(Run({"keygen"}), 0) << err.str();
  EXPECT_EQ(out.str().size(), 45u); // 44 characters of base64 and the line end
  const std::string key = dir.Read("KEYS/BOARD.KEY");
  EXPECT_EQ(Run({"keygen"}), 1);
  EXPECT_NE(err.str().find("exists already; it is never overwritten"), std::string::npos);
  // The exit code alone would not show a file that was overwritten before the failure, so the key
  // is compared too.
  EXPECT_EQ(dir.Read("KEYS/BOARD.KEY"), key);
}

TEST_F(LeagueTool, ReceiveWritesTheWebPageWithTheLeaguesTableWhenTheSettingIsOn) {
  dir.Write("RACELOT.LGE", "secret = BOARD.KEY\n");
  ASSERT_EQ(Run({"keygen"}), 0) << err.str();
  // The line end is cut off so that the key fits into the member line below.
  const std::string key = out.str().substr(0, out.str().size() - 1);
  std::filesystem::create_directories(dir.path() / "IN");
  std::filesystem::create_directories(dir.path() / "OUT");
  std::filesystem::create_directories(dir.path() / "www");
  // Replaces the short file that served keygen with a complete one, in which the board is the sole
  // member of its league.
  dir.Write("RACELOT.LGE", "league = 7\nboard = 1\nname = The Paddock\naddress = 2:250/1\n"
                           "inbound = IN\noutbound = OUT\nsecret = BOARD.KEY\n"
                           "member = 1, 2:250/1, " +
                               key + ", The Paddock\n");
  std::string score_file = "RACELOT.BLT\r\n 900 ,Ann Alpha\r\n";
  // Fills places 2 to 10, so that the score file has its path line and all ten places.
  for (int place = 2; place <= 10; ++place) {
    score_file += "0,NO NAME\r\n";
  }
  dir.Write("RACELOT.BUL", score_file);
  ASSERT_EQ(Run({"send"}), 0) << err.str();
  // The test puts no packet into IN, so the one scoring entry of the league's table is this
  // board's own.
  ASSERT_EQ(Run({"receive"}), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "www" / "racelot.json"));
  // The table for the door's visits is kept whether or not this run writes the page.
  const door::WebLeague table = door::ParseWebLeague(dir.Read("LEAGUE/WEBTABLE.DAT"));
  ASSERT_EQ(table.entries.size(), 10u);
  EXPECT_EQ(table.entries[0], (door::WebEntry{900, "Ann Alpha", "The Paddock"}));
  // An unfilled place carries no board, or the table would credit The Paddock with nine players
  // called NO NAME.
  EXPECT_EQ(table.entries[1], (door::WebEntry{0, "NO NAME", ""}));

  // The second receive has no new packet to merge and must still write the page, now that the
  // setting names a folder.
  environment.values["RACELOT_WEB_DIR"] = (dir.path() / "www").string();
  ASSERT_EQ(Run({"receive"}), 0) << err.str();
  const std::string json = dir.Read("www/racelot.json");
  EXPECT_NE(json.find("\"board\": \"The Paddock\""), std::string::npos) << json;
  // Ann Alpha stands in the board's own table too, so the search for her starts at the league's
  // object.
  const std::size_t league = json.find("\"league\": {");
  ASSERT_NE(league, std::string::npos) << json;
  EXPECT_NE(json.find("Ann Alpha", league), std::string::npos) << json;
  EXPECT_NE(dir.Read("www/racelot.html").find("The Paddock"), std::string::npos);
}

} // namespace
} // namespace tools
