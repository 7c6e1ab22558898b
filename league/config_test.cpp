// RACELOT.LGE: a complete file read whole, and every error named with its line.
#include "league/config_internal.h"

#include "door/testing/test_door.h"
#include "platform/testing/assert_value.h"

#include <gtest/gtest.h>

namespace league {
namespace {

const std::vector<std::string> kGood = {
    "; The Paddock's league file",
    "League = 7",
    "BOARD=1 ; this board",
    "name = The Paddock",
    "address = 2:250/1",
    "inbound = /var/spool/ftn/inbound",
    "outbound = /var/spool/ftn/outbound",
    "secret = LEAGUE.KEY",
    "member = 1, 2:250/1, KEY1, The Paddock",
    "member = 2, 2:250/2.5, KEY2, Hoofbeats, Home of Fast Horses",
    "member = 3, 1:100/3, KEY3, Far Away",
    "link = 2",
    "link = 3",
};

TEST(LeagueConfig, ReadsEveryKeyInAnyCaseWithComments) {
  const ConfigResult result = ParseLeagueConfig(kGood, ConfigNeed::kComplete);
  // The message is built only when the check fails. That matters, because front() must not be
  // called on an empty list of errors.
  ASSERT_TRUE(result.ok()) << DescribeConfigError(result.errors.front());
  const LeagueConfig& c = result.config;
  EXPECT_EQ(c.league, 7);
  EXPECT_EQ(c.board, 1);
  EXPECT_EQ(c.name, "The Paddock");
  EXPECT_EQ(c.address, (FtnAddress{2, 250, 1, 0}));
  EXPECT_EQ(c.inbound, "/var/spool/ftn/inbound");
  EXPECT_EQ(c.secret, "LEAGUE.KEY");
  EXPECT_EQ(c.bulletin, "LEAGUE.BLT"); // the default
  ASSERT_EQ(c.members.size(), 3u);
  // The point is read from the member line, while the board's own address above has none and gets
  // 0.
  EXPECT_EQ(c.members[1].address, (FtnAddress{2, 250, 2, 5}));
  EXPECT_EQ(c.members[1].public_key, "KEY2");
  // The comma within the name survives, because only the first three divide the line.
  EXPECT_EQ(c.members[1].name, "Hoofbeats, Home of Fast Horses");
  // Links keep the order of their lines.
  EXPECT_EQ(c.links, (std::vector<int>{2, 3}));
  EXPECT_EQ(FormatFtnAddress(c.members[1].address), "2:250/2.5");
}

TEST(LeagueConfig, EveryErrorIsNamedWithItsLine) {
  const struct {
    std::vector<std::string> change; // lines appended to the good file
    std::string error;
  } cases[] = {
      {{"colour = blue"}, "RACELOT.LGE line 14: unknown key \"colour\""},
      {{"just words"}, "RACELOT.LGE line 14: expected key = value"},
      {{"league = 8"}, "RACELOT.LGE line 14: \"league\" is given twice"},
      {{"bulletin ="}, "RACELOT.LGE line 14: \"bulletin\" has no value"},
      {{"link = 9"}, "RACELOT.LGE line 14: link 9 is not a member of the league"},
      {{"link = 1"}, "RACELOT.LGE line 14: link 1 is this board itself"},
      {{"link = 2"}, "RACELOT.LGE line 14: link 2 is given twice"},
      {{"link = two"}, "RACELOT.LGE line 14: \"link\" must be a member's number"},
      {{"member = 2, 2:250/9, KEY, Again"}, "RACELOT.LGE line 14: member 2 is listed twice"},
      {{"member = 4, 2:250/4, KEY"},
       "RACELOT.LGE line 14: \"member\" must be NUMBER, ADDRESS, PUBLIC_KEY, NAME"},
      {{"member = 4, 250/4, KEY, No Zone"},
       "RACELOT.LGE line 14: member address must be an FTN address zone:net/node[.point]"},
      {{"member = 0, 2:250/4, KEY, Zero"},
       "RACELOT.LGE line 14: member number must be from 1 to 46655"},
      {{"member = 4, 2:250/4, , No Key"}, "RACELOT.LGE line 14: member has no public key"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = kGood;
    // Appended at the end, so the repeated keys and members meet the good ones already read, and
    // it is the later line that is blamed.
    lines.insert(lines.end(), c.change.begin(), c.change.end());
    const ConfigResult result = ParseLeagueConfig(lines, ConfigNeed::kComplete);
    ASSERT_FALSE(result.ok()) << c.error;
    // Compares the first error only, so a case may cause others after it.
    EXPECT_EQ(DescribeConfigError(result.errors.front()), c.error);
  }

  // These faults need a good line to be changed or taken away. Turning it into a comment removes
  // the key without moving the lines below, and an error about the whole file then carries no line
  // number.
  const struct {
    std::size_t line; // of kGood, from 1, replaced
    std::string text;
    std::string error;
  } replaced[] = {
      {2, "league = 70000", "RACELOT.LGE line 2: \"league\" must be a number from 1 to 65535"},
      {3, "board = 1x", "RACELOT.LGE line 3: \"board\" must be a number from 1 to 46655"},
      {5, "address = 2:250",
       "RACELOT.LGE line 5: \"address\" must be an FTN address "
       "zone:net/node or zone:net/node.point"},
      {6, "; no inbound", "RACELOT.LGE: no \"inbound\" line"},
      {9, "; this board's member line gone", "RACELOT.LGE: this board (1) has no member line"},
  };
  for (const auto& c : replaced) {
    std::vector<std::string> lines = kGood;
    // The table counts lines from 1 as the messages do, the vector from 0.
    lines[c.line - 1] = c.text;
    const ConfigResult result = ParseLeagueConfig(lines, ConfigNeed::kComplete);
    ASSERT_FALSE(result.ok()) << c.error;
    // "board = 1x" leaves the board at 0, so no complaint about a missing member line follows from
    // it.
    EXPECT_EQ(DescribeConfigError(result.errors.front()), c.error);
  }
}

// One secret line is enough to make a key, since a board has to create its key before its public
// half can stand on the roster.
TEST(LeagueConfig, AKeyNeedsOnlyTheSecretLine) {
  EXPECT_TRUE(
      ParseLeagueConfig({"secret = /etc/racelot/league.key"}, ConfigNeed::kSecretOnly).ok());
  const ConfigResult none = ParseLeagueConfig({"league = 7"}, ConfigNeed::kSecretOnly);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(DescribeConfigError(none.errors.front()),
            "RACELOT.LGE: no \"secret\" line: the signing key's file is not named");
  // The same kind of file fails once everything is needed, as the league, board, address and
  // folders are not given.
  EXPECT_FALSE(ParseLeagueConfig({"secret = K"}, ConfigNeed::kComplete).ok());
}

TEST(LeagueConfig, NoFileIsNoLeague) {
  door::testing::TestDoor t;
  // An empty optional stands for no league, which is not an error.
  EXPECT_FALSE(LoadLeagueConfig(*t.files, ConfigNeed::kComplete));
  // Written in lower case and still found under the capital name, so the lookup must not depend on
  // case.
  t.dir.Write("racelot.lge", "league = 7\r\n");
  const auto broken = LoadLeagueConfig(*t.files, ConfigNeed::kComplete);
  ASSERT_HAS_VALUE(broken);
  // The file exists and its only line is valid, but the other required keys are missing, so there
  // is a result and it holds errors.
  EXPECT_FALSE(broken->ok());
}

} // namespace
} // namespace league
