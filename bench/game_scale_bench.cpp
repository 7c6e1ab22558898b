// How the game's file work grows with its files: the log-in of a caller whose entry is the last of
// RACELOT.USR, one race's settlement (five runners written back into RACELOT.DAT) and one
// scoreboard update (RACELOT.BUL and both bulletins rewritten), each against real files in a
// temporary folder, for 1,000 to 100,000 players (and, for the settlement, horses in the stable).
// Google Benchmark fits the order of growth over the range ("BigO" and "RMS" rows).
#include "door/bulletins/top_ten.h"
#include "game/game_test_fixture.h"
#include "game/ledger.h"
#include "game/settlement.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using game::testing::TestGame;

// A player file of `players` entries, the last one the fixture's caller John Smith, every entry
// saved today with no races run, so that the log-in finds the caller without a payday screen.
void WritePlayerFile(TestGame& t, std::int64_t players) {
  const std::string today = game::TodayText(t.clock);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(players) * game::kPlayerRecordSize);
  char name[32];
  for (std::int64_t n = 1; n < players; ++n) {
    std::snprintf(name, sizeof name, "PLAYER %06lld", static_cast<long long>(n));
    const auto record = game::EncodePlayerRecord({name, 1000, today, 0});
    bytes.append(record.data(), record.size());
  }
  const auto caller = game::EncodePlayerRecord({"JOHN SMITH", 2500, today, 0});
  bytes.append(caller.data(), caller.size());
  t.dir.Write(std::string(game::kPlayerFileName), bytes);
}

void BM_LogIn(benchmark::State& state) {
  TestGame t;
  WritePlayerFile(t, state.range(0));
  for (auto _ : state) {
    game::PlayerLogIn(t.game);
    if (t.state.Slot != state.range(0) || t.state.Cash != 2500) {
      state.SkipWithError("the caller was not found as the last entry");
      break;
    }
    t.link.sent.clear();
  }
  state.SetComplexityN(state.range(0));
}

// The log-in's search alone, over the file's bytes in memory: what is left of the log-in once the
// file has been read.
void BM_FindPlayer(benchmark::State& state) {
  TestGame t;
  WritePlayerFile(t, state.range(0));
  const std::string bytes = t.PlayerBytes();
  const std::string key = game::NameKey("John Smith");
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::FindPlayer(bytes, key));
  }
  state.SetComplexityN(state.range(0));
}

// The same search over the file read in fixed chunks of whole records, as a streaming log-in
// would do it: one 64 KiB buffer whatever the file's size. For comparison with BM_LogIn, which
// reads the whole file into memory first.
void BM_ChunkedScan(benchmark::State& state) {
  TestGame t;
  WritePlayerFile(t, state.range(0));
  const std::string key = game::NameKey("John Smith");
  constexpr std::size_t kChunk = 1424 * game::kPlayerRecordSize; // 65,504 bytes
  std::string buffer(kChunk, '\0');
  for (auto _ : state) {
    const int fd = open((t.dir.path() / game::kPlayerFileName).c_str(), O_RDONLY | O_CLOEXEC);
    int found = 0;
    int records_before = 0;
    for (;;) {
      const ssize_t n = read(fd, buffer.data(), kChunk);
      if (n <= 0) {
        break;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      if (const int at = game::FindPlayer(chunk, key); at != 0) {
        found = records_before + at;
        break;
      }
      records_before += static_cast<int>(chunk.size() / game::kPlayerRecordSize);
    }
    close(fd);
    if (found != state.range(0)) {
      state.SkipWithError("the caller was not found as the last entry");
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

// A race between runners 1..5 = stable records 3, 1, 4, 5, 2; horse 2 (the caller's bet) wins.
void PrepareRace(TestGame& t, int horses) {
  t.WriteStable(game::testing::NumberedStable(horses));
  const int records[game::kRunners] = {3, 1, 4, 5, horses};
  const auto stable = game::ParseStable(t.StableBytes());
  for (std::size_t k = 0; k < game::kRunners; ++k) {
    t.state.Entries[k] = {records[k], stable[static_cast<std::size_t>(records[k] - 1)]};
  }
  t.state.Odds = {3, 7, 1, 9, 2};
  t.state.Places = {2, 4, 5, 0, 0};
  t.state.ChosenHorse = 2;
  t.state.Bet = 10;
}

void SettleOnce(benchmark::State& state, TestGame& t) {
  t.state.Cash = 500;
  if (!game::SettleRace(t.game)) {
    state.SkipWithError("the settlement ended the visit");
  }
  t.link.sent.clear();
}

// The settlement never reads the player file; this shows it does not grow with it.
void BM_Settlement(benchmark::State& state) {
  TestGame t;
  WritePlayerFile(t, state.range(0));
  PrepareRace(t, 200);
  for (auto _ : state) {
    SettleOnce(state, t);
  }
  state.SetComplexityN(state.range(0));
}

// The settlement reads the whole stable under its lock before writing the five runners.
void BM_SettlementByStable(benchmark::State& state) {
  TestGame t;
  PrepareRace(t, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SettleOnce(state, t);
  }
  state.SetComplexityN(state.range(0));
}

// A folder that others may write, flooded with names that look like temporary files of the
// stable (a neighbour's, or many killed writers' of an older version): the door looks only at the
// names it makes itself, so the settlement does not grow with them.
void BM_SettlementBesideLookAlikes(benchmark::State& state) {
  TestGame t;
  PrepareRace(t, 200);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string name = (t.dir.path() / ".RACELOT.DAT.").string() + std::to_string(100000 + i);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  for (auto _ : state) {
    SettleOnce(state, t);
  }
  state.SetComplexityN(state.range(0));
}

// Each update enters a better score, so that the scoreboard changes every time.
void BM_ScoreboardUpdate(benchmark::State& state) {
  TestGame t;
  WritePlayerFile(t, state.range(0));
  std::int32_t score = 1000;
  for (auto _ : state) {
    door::TopTenUpdate(t.door, ++score);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LogIn)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Complexity()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(BM_FindPlayer)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunkedScan)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Settlement)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettlementByStable)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettlementBesideLookAlikes)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScoreboardUpdate)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
