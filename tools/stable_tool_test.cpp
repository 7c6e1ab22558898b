// racelot-stable against real files in a temporary door directory.
#include "tools/stable_tool_internal.h"

#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/testing/assert_value.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tools {
namespace {

// Checks the stable tool at two levels: the parser and CheckStable get text and bytes directly,
// while the commands run through RunStableTool with a real file system and a temporary door
// directory. The command tests mostly write a stable from this source first, run a command, and
// then look at the exit code, the two captured streams and the records read back from disk. The
// seven lines here matter to them: a comment, an empty line and exactly five horses, the fewest
// that can race.
constexpr const char* kFiveHorses = "# a small stable\n"
                                    "Copper Kettle | Blue Ridge | Big Win | 12\n"
                                    "Midnight Modem | Night Owl | SecondBest | 9\n"
                                    "\n"
                                    "Baud Runner | Harbor Light | Easy Third | 7\n"
                                    "Carrier Detect | Copper Hill | No Rally | 4\n"
                                    "Xon Xoff | Blue Ridge | Wide Turn | 3\n";

// Gives each test its own door directory, so no stable carries over from one test to the next. The
// streams hold the output of the latest Run alone.
class StableToolTest : public ::testing::Test {
protected:
  platform::testing::TempDir dir;
  platform::MapEnvironment environment;
  std::unique_ptr<platform::FileSystem> files = platform::MakeDosFileSystem(environment);
  std::ostringstream out, err;

  // Clears both streams and puts '-d' with the temporary directory in front, so a command cannot
  // reach a stable in the current directory. A '-d' in the arguments comes later than this one.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), {"-d", dir.path().string()});
    return RunStableTool(args, out, err, *files);
  }
  std::string Stable() const { return dir.Read("RACELOT.DAT"); }
  // Reads the file anew at every call, so the tests see what is on disk and not what the tool
  // reported.
  std::vector<game::HorseRecord> Horses() const { return game::ParseStable(Stable()); }
  // An ASSERT in a helper leaves only the helper; the calling test would carry on and fail at its
  // own checks.
  void CreateFive() {
    const std::string source = dir.Write("five.txt", kFiveHorses);
    ASSERT_EQ(Run({"create", source}), 0) << err.str();
  }
};

// Blanks around the fields vanish and the fixed widths are filled up again: 'Lucky Byte' has 10
// characters and gets 10 blanks. The wins start with a blank, so 10 becomes ' 10  '. The last line
// shows that everything but the name may be empty.
TEST(ParseHorseLine, GoodLineIsBlankPaddedToTheRecordsWidths) {
  std::string reason;
  const auto horse = ParseHorseLine("  Lucky Byte |Night Owl Farm|  | 10 ", reason);
  ASSERT_HAS_VALUE(horse) << reason;
  EXPECT_EQ(horse->Name, "Lucky Byte          ");
  EXPECT_EQ(horse->Owner, "Night Owl Farm      ");
  EXPECT_EQ(horse->LastFinish, "          ");
  EXPECT_EQ(horse->Wins, " 10  ");
  ASSERT_TRUE(ParseHorseLine("Lucky Byte | | |", reason)) << reason;
}

// The lengths sit just over the limits: 'Twenty One Characters' has 21 characters for a width of
// 20, and 'Eleven Char' has 11 for a width of 10. The euro sign is valid UTF-8 that the code page
// lacks, while the lone 0xC3 is not UTF-8 at all; both end in the same reason.
TEST(ParseHorseLine, BadLinesSayWhy) {
  const struct {
    const char* name;
    const char* line;
    const char* reason;
  } cases[] = {
      {"three fields", "A | B | 3", "expected 4 fields separated by '|'"},
      {"five fields", "A | B | C | 3 | 4", "found 5"},
      {"empty name", " | B | C | 3", "the name is empty"},
      {"long name", "Twenty One Characters | B | C | 3", "is 21 characters long; at most 20"},
      {"long owner", "A | Twenty One Characters | C | 3", "the owner"},
      {"long finish", "A | B | Eleven Char | 3", "the last finish 'Eleven Char' is 11"},
      {"wins not a number", "A | B | C | many", "wins 'many' is not a whole number"},
      {"negative wins", "A | B | C | -1", "wins '-1'"},
      {"wins too large", "A | B | C | 10000", "from 0 to 9999"},
      {"outside code page 437", "Euro \xE2\x82\xAC | B | C | 1", "code page 437 lacks"},
      {"broken UTF-8", "A\xC3 | B | C | 1", "code page 437 lacks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_FALSE(ParseHorseLine(c.line, reason));
    // Only a part of the reason is compared, so the rest of the wording can change freely.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST(ParseStableSource, ReportsEveryBadLineByItsNumber) {
  const StableSource source = ParseStableSource("\xEF\xBB\xBF# comment\r\n"
                                                "Copper Kettle | A | | 1\r\n"
                                                "Copper Kettle | B | | 2\r\n"
                                                "Midnight Modem | A | 2\r\n");
  ASSERT_EQ(source.problems.size(), 2u);
  EXPECT_EQ(source.problems[0].line, 3);
  EXPECT_NE(source.problems[0].reason.find("is already on line 2"), std::string::npos);
  EXPECT_EQ(source.problems[1].line, 4);
}

TEST(ParseStableSource, FewerThanFiveHorsesCannotFillARace) {
  const StableSource source = ParseStableSource("A|||\nB|||\nC|||\nD|||\n");
  ASSERT_EQ(source.problems.size(), 1u);
  EXPECT_EQ(source.problems[0].line, 0);
  EXPECT_NE(source.problems[0].reason.find("at least five"), std::string::npos);
}

// The first ten bytes are compared because ñ takes one byte in the record but two in the source.
// The second parse must give the same padded fields as the first.
TEST(HorseLine, RoundTripsThroughTheTextSourceWithCp437Letters) {
  std::string reason;
  const auto horse = ParseHorseLine("Se\xC3\xB1or Byte | Caf\xC3\xA9 Farm | Big Win | 3", reason);
  ASSERT_HAS_VALUE(horse) << reason;
  EXPECT_EQ(horse->Name.substr(0, 10), "Se\xA4or Byte"); // ñ is CP437 byte 164
  const auto again = ParseHorseLine(HorseLine(*horse), reason);
  ASSERT_HAS_VALUE(again) << reason;
  EXPECT_EQ(again->Name, horse->Name);
  EXPECT_EQ(again->Owner, horse->Owner);
  EXPECT_EQ(again->LastFinish, horse->LastFinish);
  EXPECT_EQ(again->Wins, horse->Wins);
}

// Builds the 55 bytes by hand instead of through the game's encoder, so that the tests can also
// make records the tool would not write. A text longer than its field is cut by resize.
std::string Record(std::string name, std::string owner = "Owner", std::string finish = "Big Win",
                   std::string wins = " 1") {
  name.resize(20, ' ');
  owner.resize(20, ' ');
  finish.resize(10, ' ');
  wins.resize(5, ' ');
  return name + owner + finish + wins;
}

// The smallest stable without a problem, so a sixth record added to it accounts for whatever is
// reported.
std::string FiveRecords() {
  return Record("A") + Record("B") + Record("C") + Record("D") + Record("E");
}

TEST(CheckStable, FindsWhatTheGameWouldTripOver) {
  std::string nul_owner = Record("F");
  // The owner starts at byte 20 and 'Owner' takes five, so bytes 25 to 39 are its padding.
  std::fill(nul_owner.begin() + 25, nul_owner.begin() + 40, '\0');
  std::string bell_in_name = Record("G");
  // Replaces the first blank after 'G'; the bell is byte 7, hence the 0x7 expected below.
  bell_in_name[1] = '\a';
  const struct {
    const char* name;
    std::string bytes;
    const char* problem; // nullptr: sound
  } cases[] = {
      {"sound", FiveRecords(), nullptr},
      {"stray bytes", FiveRecords() + "xyz", "3 stray bytes after record 5"},
      {"NUL padding", FiveRecords() + nul_owner, "record 6: the owner is padded with NUL bytes"},
      {"control byte", FiveRecords() + bell_in_name,
       "record 6: the name holds the control byte 0x7"},
      {"empty name", FiveRecords() + Record(""), "record 6: the name is empty"},
      {"wins not a number", FiveRecords() + Record("F", "O", "", " 1x"),
       "record 6: wins '1x' is not a whole number (the game reads 1)"},
      {"shared name", FiveRecords() + Record("B"), "record 6: has the name 'B' of record 2"},
      {"four names", Record("A") + Record("B") + Record("C") + Record("D"),
       "only 4 different names"},
      {"empty file", "", "only 0 different names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problems = CheckStable(c.bytes);
    if (c.problem == nullptr) {
      // The streamed text is evaluated only when the expectation fails, so front() is not called
      // on an empty list.
      EXPECT_TRUE(problems.empty()) << problems.front();
      continue;
    }
    // Exactly one problem each: a fault must not also set off a second message, such as a
    // NUL-padded owner being called a control byte as well.
    ASSERT_EQ(problems.size(), 1u) << problems.front();
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
}

TEST_F(StableToolTest, CreateWritesTheDeliveredStableByteForByte) {
  // The environment variable must point to the source tree, which holds both the text source and
  // the stable made from it.
  const char* source_dir = std::getenv("RACELOT_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path data = std::filesystem::path(source_dir) / "data";
  ASSERT_EQ(Run({"create", (data / "stable.txt").string()}), 0) << err.str();
  std::ifstream delivered(data / "RACELOT.DAT", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(delivered)),
                             std::istreambuf_iterator<char>());
  // Compares all bytes, so a difference in padding or in the order of the records shows up too.
  EXPECT_EQ(Stable(), expected);

  EXPECT_EQ(Run({"check"}), 0) << out.str();
  EXPECT_NE(out.str().find("different names: sound"), std::string::npos);
}

TEST_F(StableToolTest, ListAndExportShowTheRecords) {
  CreateFive();
  ASSERT_EQ(Run({"list"}), 0) << err.str();
  // Pins the column widths: the name and the owner align left, and the 9 stands right under the
  // heading of the wins.
  EXPECT_NE(out.str().find("2  Midnight Modem  Night Owl     SecondBest      9"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("5 horses, 5 different names"), std::string::npos);

  ASSERT_EQ(Run({"export"}), 0);
  const std::string exported = dir.Write("again.txt", out.str());
  const std::string before = Stable();
  // The stable still exists, so --force is needed. Equal bytes afterwards show that export and
  // create lose nothing.
  ASSERT_EQ(Run({"create", exported, "--force"}), 0) << err.str();
  EXPECT_EQ(Stable(), before);
}

TEST_F(StableToolTest, CreateWritesNothingFromABadSourceOrOverAStable) {
  const std::string bad = dir.Write("bad.txt", std::string(kFiveHorses) + "Lucky | x | y\n");
  EXPECT_EQ(Run({"create", bad}), 1);
  EXPECT_NE(err.str().find("bad.txt:8: expected 4 fields"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "RACELOT.DAT"));

  CreateFive();
  const std::string other = dir.Write("other.txt", "V|||\nW|||\nX|||\nY|||\nZ|||\n");
  // This source is good by itself; the existing stable alone makes the run fail, and the first
  // horse must still be the old one.
  EXPECT_EQ(Run({"create", other}), 1);
  EXPECT_NE(err.str().find("exists already; add --force"), std::string::npos);
  EXPECT_EQ(Horses()[0].Name.substr(0, 13), "Copper Kettle");
}

// The steps build on each other: five horses become six, and removing the second one brings 'Baud
// Runner' up to index 1. With five left, '#5' exists but may not go, while '#9' does not exist.
// The last line shows that the refused commands left the file alone.
TEST_F(StableToolTest, AddAndRemoveKeepAStableThatCanRace) {
  CreateFive();
  ASSERT_EQ(Run({"add", "Lucky Byte | Night Owl | | 0"}), 0) << err.str();
  ASSERT_EQ(Horses().size(), 6u);
  EXPECT_EQ(Horses()[5].Name, "Lucky Byte          ");
  EXPECT_EQ(Horses()[5].Wins, " 0   ");

  EXPECT_EQ(Run({"add", "Lucky Byte | Other | | 1"}), 1);
  EXPECT_NE(err.str().find("record 6 already has the name 'Lucky Byte'"), std::string::npos);

  ASSERT_EQ(Run({"remove", "midnight MODEM"}), 0) << err.str();
  ASSERT_EQ(Horses().size(), 5u);
  EXPECT_EQ(Horses()[1].Name.substr(0, 11), "Baud Runner");
  EXPECT_EQ(Run({"remove", "#5"}), 1);
  EXPECT_NE(err.str().find("would leave 4 different names"), std::string::npos) << err.str();
  EXPECT_EQ(Run({"remove", "#9"}), 1);
  EXPECT_NE(err.str().find("no record #9; the stable has records #1 to #5"), std::string::npos);
  EXPECT_EQ(Run({"remove", "Nobody"}), 1);
  EXPECT_EQ(Horses().size(), 5u);
}

// Three resets run one after another, so the loop also shows that each leaves the fields of the
// others alone.
TEST_F(StableToolTest, ResetRewritesOneFieldOfEveryHorse) {
  CreateFive();
  ASSERT_EQ(Run({"reset", "wins"}), 0) << err.str();
  ASSERT_EQ(Run({"reset", "owners", "Racelot Stables"}), 0) << err.str();
  ASSERT_EQ(Run({"reset", "finishes"}), 0) << err.str();
  for (const auto& horse : Horses()) {
    EXPECT_EQ(horse.Wins, " 0   ");
    EXPECT_EQ(horse.Owner, "Racelot Stables     ");
    EXPECT_EQ(horse.LastFinish, std::string(10, ' '));
  }
  EXPECT_EQ(Horses()[4].Name.substr(0, 8), "Xon Xoff");

  // A bad value ends with 1, and 'Far Too Long' is 12 characters for a width of 10. A field that
  // reset does not know is a usage error and ends with 2.
  EXPECT_EQ(Run({"reset", "wins", "lots"}), 1);
  EXPECT_EQ(Run({"reset", "finishes", "Far Too Long"}), 1);
  EXPECT_EQ(Run({"reset", "names"}), 2);
}

TEST_F(StableToolTest, WaitsForTheGamesLockOnTheStable) {
  CreateFive();
  // The game locks the stable by its plain name from the door directory.
  const auto game_files = platform::MakeDosFileSystem(environment, dir.path().string());
  auto game_lock = game_files->Lock(game::kStableFileName);
  int result = -1;
  // The tool runs in a second thread because it has to block. It writes to out, err and result, so
  // these are left alone here until join.
  std::thread tool([&] { result = Run({"add", "Lucky Byte | | | 0"}); });
  // Gives the tool time to get as far as the lock, so that a write that did not wait would be seen
  // by the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Horses().size(), 5u) << "the tool wrote while the game held the lock";
  // Must come before join, which would otherwise wait for a tool that is itself waiting for this
  // lock.
  game_lock.reset();
  tool.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Horses().size(), 6u);
}

// No stable is created first, so 'list' meets a missing file and ends with 1, while a wrong
// command or one word too many ends with 2. The message names the full path even when the file
// does not exist.
TEST_F(StableToolTest, UsageAndMissingFileErrors) {
  EXPECT_EQ(Run({"gallop"}), 2);
  EXPECT_NE(err.str().find("unknown command 'gallop'"), std::string::npos);
  EXPECT_EQ(Run({"list", "extra"}), 2);
  EXPECT_EQ(Run({"list"}), 1);
  EXPECT_NE(err.str().find("no stable file " + (dir.path() / "RACELOT.DAT").string()),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Run({"create", (dir.path() / "absent.txt").string()}), 1);
  EXPECT_NE(err.str().find("cannot read the text source " + (dir.path() / "absent.txt").string() +
                           ": No such file or directory"),
            std::string::npos)
      << err.str();
}

TEST_F(StableToolTest, OptionsGoBeforeOrAfterTheCommandWord) {
  CreateFive();
  // Calls RunStableTool directly, since Run would already put a '-d' in front. Both spellings of
  // the option stand after the command here.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "-d", dir.path().string()},
        {"list", "--dir=" + dir.path().string()}}) {
    out.str("");
    EXPECT_EQ(RunStableTool(args, out, err, *files), 0) << err.str();
    EXPECT_NE(out.str().find("Carrier Detect"), std::string::npos) << out.str();
  }
  out.str("");
  // The version is all that is printed: the 'list' beside it does not run, so no door directory is
  // needed.
  EXPECT_EQ(RunStableTool({"list", "--version"}, out, err, *files), 0);
  EXPECT_EQ(out.str(), "racelot-stable 1.0\n");
  // The '-3' has to get past the option parser and be refused by reset itself, hence 1 and not 2.
  EXPECT_EQ(Run({"reset", "wins", "-3"}), 1) << "a negative number is a value, not an option";
  EXPECT_NE(err.str().find("not '-3'"), std::string::npos) << err.str();
  EXPECT_EQ(Run({"list", "--colour"}), 2);
  EXPECT_EQ(err.str().rfind("racelot-stable: unknown option --colour\n", 0), 0u) << err.str();
  // Run has already given a valid '-d'; the message about 'nowhere' shows that the later one
  // counts.
  EXPECT_EQ(Run({"list", "-d", (dir.path() / "nowhere").string()}), 1);
  EXPECT_NE(err.str().find("nowhere is not a folder"), std::string::npos) << err.str();
}

} // namespace
} // namespace tools
