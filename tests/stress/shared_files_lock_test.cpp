// The locking of the files that several nodes share, watched from a spy on the real file layer:
// every read and write of the player, stable and score files happens while that file's lock is
// held, the bulletins are put in place under the score file's lock, the error log is appended
// under its own, and no lock is held while the door waits for a key. A replacement may be
// written and flushed beside its file without the lock; only putting it in place is a write.
#include "door/session/door_exit.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "game/player_file.h"
#include "game/race_card.h"
#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/testing/fakes.h"
#include "platform/text/ascii.h"
#include "tests/stress/node_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Key(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return ascii::Upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The lock that guards each shared file, and whether a read needs it too. The bulletins are
// replaced whole (a reader sees the old or the new file), so only their writers need the lock.
struct Guard {
  std::string lock;
  bool reads_too;
};
const std::map<std::string, Guard> kGuards = {
    {"RACELOT.USR", {"RACELOT.USR", true}},   {"RACELOT.DAT", {"RACELOT.DAT", true}},
    {"RACELOT.BUL", {"RACELOT.BUL", true}},   {"RACELOT.BLT", {"RACELOT.BUL", false}},
    {"RACELOTG.BLT", {"RACELOT.BUL", false}}, {"KELVOR.ERR", {"KELVOR.ERR", false}},
};

class LockSpy final : public platform::ForwardingFileSystem {
public:
  explicit LockSpy(platform::FileSystem& real) : ForwardingFileSystem(real), real_(real) {}
  std::vector<std::string> violations;
  std::set<std::string> touched;
  int key_waits = 0;

  // Called while the door waits for a key.
  void WaitingForKey() {
    ++key_waits;
    for (const auto& [name, count] : held_) {
      if (count > 0) {
        violations.push_back("the lock of " + name + " is held while the door waits for a key");
      }
    }
  }

  bool Exists(std::string_view p) override {
    Access("exists", p, false);
    return real_.Exists(p);
  }
  std::vector<std::string> ReadLines(std::string_view p) override {
    Access("read", p, false);
    return real_.ReadLines(p);
  }
  std::unique_ptr<platform::TextInput> OpenText(std::string_view p) override {
    Access("read", p, false);
    return real_.OpenText(p);
  }
  void WriteLines(std::string_view p, const std::vector<std::string>& lines) override {
    Access("write", p, true);
    real_.WriteLines(p, lines);
  }
  std::string ReadBytes(std::string_view p) override {
    Access("read", p, false);
    return real_.ReadBytes(p);
  }
  std::string ReadAt(std::string_view p, std::int64_t offset, std::size_t length) override {
    Access("read", p, false);
    return real_.ReadAt(p, offset, length);
  }
  void WriteBytes(std::string_view p, std::string_view bytes) override {
    Access("write", p, true);
    real_.WriteBytes(p, bytes);
  }
  std::unique_ptr<platform::Replacement> PrepareReplace(std::string_view p,
                                                        std::string_view bytes) override {
    struct Spied final : platform::Replacement {
      Spied(LockSpy& spy, std::string_view path, std::unique_ptr<platform::Replacement> inner)
          : spy_(spy), path_(path), inner_(std::move(inner)) {}
      void Commit() override {
        spy_.Access("put in place", path_, true);
        inner_->Commit();
      }
      LockSpy& spy_;
      std::string path_;
      std::unique_ptr<platform::Replacement> inner_;
    };
    return std::make_unique<Spied>(*this, p, real_.PrepareReplace(p, bytes));
  }
  void WriteAt(std::string_view p, std::int64_t offset, std::string_view bytes) override {
    Access("write", p, true);
    real_.WriteAt(p, offset, bytes);
  }
  void Append(std::string_view p, std::string_view bytes) override {
    Access("append", p, true);
    real_.Append(p, bytes);
  }
  std::int64_t Size(std::string_view p) override {
    Access("size", p, false);
    return real_.Size(p);
  }
  std::unique_ptr<platform::FileLock> Lock(std::string_view p) override {
    struct Held final : platform::FileLock {
      Held(std::unique_ptr<platform::FileLock> lock, int& count)
          : lock_(std::move(lock)), count_(count) {
        ++count_;
      }
      ~Held() override { --count_; }
      std::unique_ptr<platform::FileLock> lock_;
      int& count_;
    };
    return std::make_unique<Held>(real_.Lock(p), held_[Key(p)]);
  }

private:
  void Access(const char* operation, std::string_view path, bool writes) {
    const std::string name = Key(path);
    const auto guard = kGuards.find(name);
    if (guard == kGuards.end()) {
      return;
    }
    touched.insert(name);
    if ((writes || guard->second.reads_too) && held_[guard->second.lock] == 0) {
      violations.push_back(std::string(operation) + " " + name + " without the lock of " +
                           guard->second.lock);
    }
  }

  platform::FileSystem& real_;
  std::map<std::string, int> held_;
};

TEST(SharedFilesLocking, EveryStepOfASessionTouchesTheSharedFilesOnlyUnderTheirLocks) {
  platform::testing::TempDir dir;
  std::string stable;
  for (int n = 1; n <= 6; ++n) {
    const auto record = game::EncodeHorseRecord({game::FitText("Horse " + std::to_string(n), 20),
                                                 game::FitText("Blue Ridge Stables", 20),
                                                 game::FitText("No Threat", 10), " 1   "});
    stable.append(record.data(), record.size());
  }
  dir.Write("RACELOT.DAT", stable);

  platform::MapEnvironment environment;
  const auto real = platform::MakeDosFileSystem(environment, dir.path().string());
  LockSpy spy(*real);
  // A new player's first session, then the same caller again: both paths of the log-in and the
  // save, a race, a sale, the scoreboard viewed and updated at leaving, and an error logged.
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE("session " + std::to_string(session + 1));
    stress::NodeSession node(spy, "John Smith", {2026, 3, 1 + session, 20, 0, 0}, 7u + session);
    node.keyboard.on_read = [&] { spy.WaitingForKey(); };
    platform::SeededRandom chance(11u);
    game::Game& g = node.game;
    game::PlayerLogIn(g);
    ASSERT_TRUE(game::CountRace(g));
    ASSERT_TRUE(game::RaceCardPrepare(g));
    stress::SettleDrawnRace(g, chance);
    g.state.Cash = 5000;
    node.keyboard.Queue("Y");
    game::HorseAuction(g);
    EXPECT_EQ(g.state.Cash, 3500) << "the horse was not sold";
    game::ViewScores(g);
    door::DoorError(node.door, 57, 1);
    EXPECT_THROW(game::LeaveGame(g), door::SessionEnd);
  }

  EXPECT_EQ(spy.violations, std::vector<std::string>{});
  EXPECT_GT(spy.key_waits, 0) << "the door never waited for a key";
  std::set<std::string> all;
  for (const auto& [name, guard] : kGuards) {
    all.insert(name);
  }
  EXPECT_EQ(spy.touched, all) << "a shared file the session should have used was not touched";
  EXPECT_EQ(dir.Read("RACELOT.USR").size(), game::kPlayerRecordSize) << "one player record";
}

} // namespace
