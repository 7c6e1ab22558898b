// Several nodes of one BBS playing at once against one door folder: each node is its own process
// running the game's file work in a loop (the log-in, three settled races, the save of the ledger
// entry and a scoreboard update) against the shared RACELOT.USR, RACELOT.DAT and RACELOT.BUL.
// The figures: operations per second over all nodes, and how long a node waited for a file lock
// (the file layer's Lock, timed by a wrapper around the real file system in each node).
//
// Counters: ops_per_s (all nodes), worst_lock_wait_ms and mean_lock_wait_ms (over every Lock
// call; and by file: worst_wait_ms_RACELOT.USR and so on), and the mean time of each kind of
// operation (login_ms, settle_ms, save_ms, scores_ms). The one-node run gives the reference: a node
// that waits for every other node to finish one of the slowest operations waits (nodes - 1) x the
// slowest mean.
#include "door/bulletins/top_ten.h"
#include "door/terminal/door.h"
#include "door/testing/test_door.h"
#include "game/game.h"
#include "game/ledger.h"
#include "game/player_file.h"
#include "game/settlement.h"
#include "game/stable_file.h"
#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/random.h"
#include "platform/testing/fakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kPlayers = 1000;
constexpr int kHorses = 200;
constexpr double kRunSeconds = 5.0;

enum Operation { kLogIn, kSettle, kSave, kScores, kOperations };

// The shared files whose locks are timed one by one.
constexpr const char* kLockedFiles[] = {"RACELOT.USR", "RACELOT.DAT", "RACELOT.BUL"};
constexpr int kFiles = 3;

int FileIndex(std::string_view name) {
  for (int i = 0; i < kFiles; ++i) {
    if (name == kLockedFiles[i]) {
      return i;
    }
  }
  return -1;
}

// What one node reports to the parent through a pipe (the same program on both ends).
struct NodeResult {
  long operations = 0;
  long locks = 0;
  double worst_lock_wait = 0;
  double total_lock_wait = 0;
  double worst_wait_by_file[kFiles] = {};
  long count[kOperations] = {};
  double seconds[kOperations] = {};
  bool failed = false;
};

// The real file system with every Lock call timed from the request to the grant.
class TimedLocks final : public platform::ForwardingFileSystem {
public:
  TimedLocks(platform::FileSystem& inner, NodeResult& result, bool unflushed_bulletins)
      : ForwardingFileSystem(inner), inner_(inner), result_(result),
        unflushed_bulletins_(unflushed_bulletins) {}
  void WriteLines(std::string_view p, const std::vector<std::string>& lines) override {
    if (unflushed_bulletins_ && p.ends_with(".BLT")) {
      ReplaceUnflushed(inner_.Resolve(p), lines);
      return;
    }
    inner_.WriteLines(p, lines);
  }
  std::unique_ptr<platform::Replacement> PrepareReplace(std::string_view p,
                                                        std::string_view bytes) override {
    if (unflushed_bulletins_ && p.ends_with(".BLT")) {
      return std::make_unique<UnflushedReplacement>(inner_.Resolve(p), bytes);
    }
    return inner_.PrepareReplace(p, bytes);
  }
  std::unique_ptr<platform::FileLock> Lock(std::string_view p) override {
    const auto start = Clock::now();
    auto lock = inner_.Lock(p);
    const double waited = SecondsSince(start);
    ++result_.locks;
    result_.total_lock_wait += waited;
    result_.worst_lock_wait = std::max(result_.worst_lock_wait, waited);
    if (const int file = FileIndex(p); file >= 0) {
      result_.worst_wait_by_file[file] = std::max(result_.worst_wait_by_file[file], waited);
    }
    return lock;
  }

private:
  // What-if: a bulletin replaced by rename as the file layer does it, without its two fsyncs.
  static void ReplaceUnflushed(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\r\n";
    }
    ReplaceUnflushed(path, text);
  }
  static void ReplaceUnflushed(const std::string& path, std::string_view text) {
    const std::string temporary = path + ".unflushed";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
      throw std::runtime_error("bulletin not written: " + path);
    }
  }

  class UnflushedReplacement final : public platform::Replacement {
  public:
    UnflushedReplacement(std::string path, std::string_view text)
        : path_(std::move(path)), text_(text) {}
    void Commit() override { ReplaceUnflushed(path_, text_); }

  private:
    std::string path_;
    std::string text_;
  };

  platform::FileSystem& inner_;
  NodeResult& result_;
  bool unflushed_bulletins_;
};

std::string CallerName(int node) {
  return "NODE " + std::to_string(node) + " CALLER";
}

// One node's session loop until the deadline; the parent reads the result from `out`.
NodeResult RunNode(int node, int release_fd, double seconds, bool unflushed_bulletins) {
  NodeResult result;
  // The nodes share the run's folder, the current directory of every node's process.
  platform::MapEnvironment no_drives;
  const auto real_files = platform::MakeDosFileSystem(no_drives);
  TimedLocks files(*real_files, result, unflushed_bulletins);
  const auto t = door::testing::MakeTestDoor({.files = &files});
  door::Door& door = t->door;
  door::SessionInfo& s = door.session;
  s.drop.UserName = CallerName(node);
  s.names.BbsName = "Night Owl";
  s.names.GameTitle = "RACELOT";
  s.names.GameFileName = "RACELOT";
  platform::SeededRandom random(static_cast<std::uint32_t>(node + 1));
  game::Game g{door, random, {}};
  g.state.DailyRaceLimit = 5;

  char byte;
  while (read(release_fd, &byte, 1) > 0) {
  }
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  const auto timed = [&](Operation op, auto&& body) {
    const auto start = Clock::now();
    body();
    result.seconds[op] += SecondsSince(start);
    ++result.count[op];
    ++result.operations;
    t->link.sent.clear();
  };
  try {
    while (Clock::now() < deadline) {
      timed(kLogIn, [&] { game::PlayerLogIn(g); });
      if (!g.state.Found) {
        result.failed = true;
        break;
      }
      for (int race = 0; race < 3; ++race) {
        // Each node's runners: stable records spread over the stable, horse 1 wins.
        const auto stable = game::ReadStable(files);
        for (int k = 0; k < game::kRunners; ++k) {
          const int record = 1 + (node * 11 + race * 5 + k) % kHorses;
          g.state.Entries[static_cast<std::size_t>(k)] = {
              record, stable[static_cast<std::size_t>(record - 1)]};
        }
        g.state.Odds = {2, 3, 4, 5, 6};
        g.state.Places = {1, 2, 3, 0, 0};
        g.state.ChosenHorse = 1 + race % 2;
        g.state.Bet = 10;
        g.state.Cash = std::max<std::int32_t>(g.state.Cash, 100);
        timed(kSettle, [&] { game::SettleRace(g); });
      }
      timed(kSave, [&] { game::PlayerSave(g); });
      timed(kScores, [&] { door::TopTenUpdate(door, g.state.Cash); });
    }
  } catch (...) {
    result.failed = true;
  }
  return result;
}

void WriteDoorFolder(const platform::testing::TempDir& dir, int nodes) {
  std::string stable;
  for (int n = 1; n <= kHorses; ++n) {
    const auto record = game::EncodeHorseRecord(
        {"Horse " + std::to_string(n), "Blue Ridge Stables", "No Threat", " 0"});
    stable.append(record.data(), record.size());
  }
  dir.Write(std::string(game::kStableFileName), stable);
  // The fake clock's date: every caller has played today, so no payday screen waits for a key.
  const std::string today = "01-28-1994";
  std::string players;
  char name[32];
  for (int n = 1; n <= kPlayers; ++n) {
    std::snprintf(name, sizeof name, "PLAYER %06d", n);
    std::string key = n <= nodes ? CallerName(n - 1) : name;
    const auto record = game::EncodePlayerRecord({key, 1000, today, 0});
    players.append(record.data(), record.size());
  }
  dir.Write(std::string(game::kPlayerFileName), players);
}

void BM_Nodes(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const bool unflushed_bulletins = state.range(1) != 0;
  NodeResult total;
  double elapsed = 0;
  for (auto _ : state) {
    platform::testing::TempDir dir;
    WriteDoorFolder(dir, nodes);
    int release[2];
    if (pipe(release) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    std::vector<std::pair<pid_t, int>> children;
    for (int node = 0; node < nodes; ++node) {
      int report[2];
      if (pipe(report) != 0) {
        state.SkipWithError("pipe failed");
        return;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        close(release[1]);
        close(report[0]);
        if (chdir(dir.path().c_str()) != 0) {
          _exit(1);
        }
        const NodeResult result = RunNode(node, release[0], kRunSeconds, unflushed_bulletins);
        const ssize_t written = write(report[1], &result, sizeof result);
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
      }
      close(report[1]);
      children.emplace_back(pid, report[0]);
    }
    close(release[0]);
    const auto start = Clock::now();
    close(release[1]); // every node starts now
    for (const auto& [pid, fd] : children) {
      NodeResult result;
      const bool complete = read(fd, &result, sizeof result) == static_cast<ssize_t>(sizeof result);
      close(fd);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!complete || result.failed) {
        total.failed = true;
        continue;
      }
      total.operations += result.operations;
      total.locks += result.locks;
      total.total_lock_wait += result.total_lock_wait;
      total.worst_lock_wait = std::max(total.worst_lock_wait, result.worst_lock_wait);
      for (int file = 0; file < kFiles; ++file) {
        total.worst_wait_by_file[file] =
            std::max(total.worst_wait_by_file[file], result.worst_wait_by_file[file]);
      }
      for (int op = 0; op < kOperations; ++op) {
        total.count[op] += result.count[op];
        total.seconds[op] += result.seconds[op];
      }
    }
    elapsed = SecondsSince(start);
    state.SetIterationTime(elapsed);
  }
  if (total.failed) {
    state.SkipWithError("a node failed");
    return;
  }
  const auto mean_ms = [&](Operation op) {
    return total.count[op] == 0 ? 0.0
                                : 1000.0 * total.seconds[op] / static_cast<double>(total.count[op]);
  };
  state.counters["ops_per_s"] = static_cast<double>(total.operations) / elapsed;
  state.counters["worst_lock_wait_ms"] = 1000.0 * total.worst_lock_wait;
  state.counters["mean_lock_wait_ms"] =
      total.locks == 0 ? 0.0 : 1000.0 * total.total_lock_wait / static_cast<double>(total.locks);
  for (int file = 0; file < kFiles; ++file) {
    state.counters[std::string("worst_wait_ms_") + kLockedFiles[file]] =
        1000.0 * total.worst_wait_by_file[file];
  }
  state.counters["login_ms"] = mean_ms(kLogIn);
  state.counters["settle_ms"] = mean_ms(kSettle);
  state.counters["save_ms"] = mean_ms(kSave);
  state.counters["scores_ms"] = mean_ms(kScores);
  state.counters["slowest_op_ms"] =
      std::max({mean_ms(kLogIn), mean_ms(kSettle), mean_ms(kSave), mean_ms(kScores)});
}

// args: nodes, and 1 for the what-if run in which the two bulletins are replaced without fsync.
BENCHMARK(BM_Nodes)
    ->Args({1, 0})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
