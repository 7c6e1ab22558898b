// The league's receive at its largest: the inbound holds the newest packet of each of 1,000
// boards (the league state empty), and one run checks every signature, merges them, puts the
// state in place, takes the packets out of the inbound and writes the league's two bulletins,
// against real files in a temporary folder. Counter: state_bytes, the league state's size on
// disk afterwards.
#include "league/league.h"
#include "league/packet.h"
#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

namespace {

constexpr int kBoards = 1000;
constexpr std::int64_t kNow = 1'800'000'000; // 2027-01-15 08:00 UTC

struct League {
  league::LeagueConfig config;
  std::map<std::string, std::string> packets; // file name -> bytes
  League() {
    config.league = 7;
    config.board = 1;
    config.address = league::FtnAddress{2, 250, 1, 0};
    config.inbound = "IN";
    config.outbound = "OUT";
    for (int board = 1; board <= kBoards; ++board) {
      const league::KeyPair key = league::MakeKeyPair();
      config.members.push_back({board,
                                {2, board / 100, board % 100, 0},
                                league::EncodeKey(key.public_key),
                                "Board Number " + std::to_string(board)});
      league::Packet packet{7, board, 40, kNow - board, {}};
      for (std::size_t place = 0; place < packet.entries.size(); ++place) {
        packet.entries[place] = {board * 13 % 997 * 1000 - static_cast<int>(place) * 7,
                                 "Player " + std::to_string(board) + "-" +
                                     std::to_string(place + 1) + " of the league"};
      }
      packets[league::PacketFileName(board, 40)] = league::WritePacket(packet, key.secret_key);
    }
  }
};

void BM_LeagueReceive(benchmark::State& state) {
  static const League league;
  platform::testing::TempDir dir;
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment, dir.path().string());
  platform::testing::FakeClock clock({2027, 1, 15, 8, 0, 0});
  league::LeagueRun run{*files, clock, {}, {}};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir.path() / "LEAGUE");
    for (const auto& [name, bytes] : league.packets) {
      dir.Write("IN/" + name, bytes);
    }
    state.ResumeTiming();
    league::ReceiveStandings(run, league.config);
  }
  state.counters["state_bytes"] = static_cast<double>(files->Size("LEAGUE/STATE.DAT"));
  state.counters["boards"] =
      static_cast<double>(league::ReadState(files->ReadBytes("LEAGUE/STATE.DAT"), 7).newest.size());
}
BENCHMARK(BM_LeagueReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
