// One node's session of the game on test doubles, over a file layer the caller chooses: the
// headless console, a clock set to the session's moment, a link that records, and a sysop's
// keyboard that answers every pause with Enter. Used by the stress driver and by the test of the
// shared files' locking.
#pragma once

#include "door/terminal/door.h"
#include "door/testing/test_door.h"
#include "game/game.h"
#include "game/game_state.h"
#include "game/race_card.h"
#include "game/settlement.h"
#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/random.h"
#include "platform/testing/fakes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace stress {

// The keyboard of a node nobody watches: queued keys first, then Enter for every pause.
// `on_read` runs on every read: the door is then waiting for a key.
class AnsweringKeyboard final : public platform::Keyboard {
public:
  void Queue(const std::string& key) { keys_.push_back(key); }
  std::string ReadKey() override {
    if (on_read) {
      on_read();
    }
    if (keys_.empty()) {
      return "\r";
    }
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  int WaitDescriptor() const override { return -1; }
  std::function<void()> on_read;

private:
  std::deque<std::string> keys_;
};

// A remote ANSI caller on an open link, with time to spare and a daily limit that a test run
// never reaches.
struct NodeSession {
  AnsweringKeyboard keyboard;
  std::unique_ptr<door::testing::TestDoor> test_door;
  door::Door& door;
  platform::testing::FakeClock& clock;
  platform::SeededRandom random;
  game::Game game{door, random, {}};

  NodeSession(platform::FileSystem& files, const std::string& caller, platform::LocalTime when,
              std::uint32_t seed)
      : test_door(door::testing::MakeTestDoor(
            {.start = when, .minutes_left = 600, .keyboard = &keyboard, .files = &files})),
        door(test_door->door), clock(test_door->clock), random(seed) {
    door::SessionInfo& s = door.session;
    s.drop.UserName = caller;
    s.names.BbsName = "Stress Test";
    s.names.GameTitle = "RACELOT";
    s.names.GameFileName = "RACELOT";
    s.names.GameVersion = " 1.0";
    s.time.TimeAllowed = 600;
    s.time.StartMinute = s.time.LogonMinute = when.hour * 60 + when.minute;
    game.state.DailyRaceLimit = 99;
    game.state.TrackCondition = " FAST!";
  }
};

// One race after the card is drawn: a horse and a bet of 1% to 20% of the cash (so that the
// caller stays in the game and now and then can buy), a finishing order from `chance` in place of
// the animation, and the game's own settlement. Returns the winner's record number.
inline int SettleDrawnRace(game::Game& g, platform::Random& chance) {
  game::GameState& state = g.state;
  state.ChosenHorse = platform::DrawFrom1To(chance, game::kRunners);
  state.Bet = std::clamp<std::int32_t>(state.Cash / 100 * platform::DrawFrom1To(chance, 20), 1,
                                       std::min<std::int32_t>(state.Cash, 1000));
  state.MaxBet = std::min<std::int32_t>(state.Cash, 1000);
  std::vector<int> order(game::kRunners);
  std::iota(order.begin(), order.end(), 1);
  for (int i = game::kRunners - 1; i > 0; --i) {
    std::swap(order[static_cast<std::size_t>(i)],
              order[static_cast<std::size_t>(platform::DrawFrom1To(chance, i + 1) - 1)]);
  }
  std::copy(order.begin(), order.end(), state.Places.begin());
  state.Finishers = 3;
  const int winner_record = state.Entries[static_cast<std::size_t>(order[0] - 1)].RecordNo;
  game::SettleRace(g);
  return winner_record;
}

} // namespace stress
