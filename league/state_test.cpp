// The league state: the newest packet of each board whatever the order, the repeats or the
// replays, and a file that gives back what was written.
#include "league/state.h"

#include "league/league_test_support.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace league {
namespace {

using testing::TestLeague;

TEST(LeagueState, EveryArrivalOrderWithRepeatsEndsInOneState) {
  const TestLeague league;
  // Packets by (board, sequence); the newest are 1:3, 2:2 and 3:1.
  const std::vector<std::pair<int, std::uint32_t>> packets = {{1, 1}, {1, 2}, {1, 3},
                                                              {2, 1}, {2, 2}, {3, 1}};
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3, 4, 5},       // in order
      {5, 4, 3, 2, 1, 0},       // newest first
      {2, 0, 4, 1, 5, 3},       // shuffled
      {2, 2, 4, 4, 5, 5},       // only the newest, each twice
      {0, 2, 0, 1, 2, 4, 3, 5}, // a late repeat of an old one after the newest
      {4, 3, 1, 2, 1, 0, 5, 5}, // replays of older packets after newer ones
  };
  std::optional<LeagueState> first;
  for (const auto& order : orders) {
    LeagueState state;
    for (const std::size_t i : order) {
      const Packet packet = TestLeague::Standings(packets[i].first, packets[i].second,
                                                  static_cast<std::int32_t>(100 * i));
      Merge(state, packet, league.Signed(packet));
    }
    ASSERT_EQ(state.newest.size(), 3u);
    EXPECT_EQ(state.newest.at(1).packet.sequence, 3u);
    EXPECT_EQ(state.newest.at(2).packet.sequence, 2u);
    EXPECT_EQ(state.newest.at(3).packet.sequence, 1u);
    if (!first) {
      first = state;
    }
    // Signatures differ between runs of the same packet only if the content does: compare all.
    EXPECT_EQ(state, *first);
  }
}

TEST(LeagueState, AnOlderOrEqualSequenceChangesNothing) {
  const TestLeague league;
  LeagueState state;
  const Packet newer = TestLeague::Standings(2, 5, 900);
  EXPECT_TRUE(Merge(state, newer, league.Signed(newer)));
  for (const std::uint32_t sequence : {5u, 4u, 1u}) {
    const Packet replay = TestLeague::Standings(2, sequence, 5000);
    EXPECT_FALSE(Merge(state, replay, league.Signed(replay))) << sequence;
  }
  EXPECT_EQ(state.newest.at(2).packet, newer);
}

TEST(LeagueState, FileGivesBackWhatWasWrittenAndDropsOtherLeagues) {
  const TestLeague league;
  LeagueState state;
  state.sequence = 41;
  for (const int board : {1, 2, 3}) {
    const Packet packet = TestLeague::Standings(board, 7);
    Merge(state, packet, league.Signed(packet));
  }
  state.sent[2] = {{1, 7}, {3, 6}};
  EXPECT_EQ(ReadState(WriteState(state), testing::kLeague), state);
  EXPECT_EQ(ReadState("", testing::kLeague), LeagueState{});

  const LeagueState moved = ReadState(WriteState(state), testing::kLeague + 1);
  EXPECT_EQ(moved.sequence, 41u);
  EXPECT_TRUE(moved.newest.empty());

  for (const std::string& damaged :
       {std::string("RACELOT LEAGUE STATE 2\n"), WriteState(state) + "packet AAAA\n",
        WriteState(state) + "sequence x\n", WriteState(state) + "colour blue\n"}) {
    EXPECT_THROW(ReadState(damaged, testing::kLeague), platform::RuntimeError) << damaged;
  }
}

} // namespace
} // namespace league
