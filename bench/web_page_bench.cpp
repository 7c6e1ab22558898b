// The cost of the web site's standings for the visit that writes them: both files made from a
// full board and a full league, written and put in place in a real folder (not flushed), as the
// door does beside its bulletins; and the making of the two texts alone.
#include "door/bulletins/web_page_internal.h"
#include "door/testing/test_door.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

door::WebStandings FullStandings() {
  door::WebStandings standings{.title = "RACELOT Top Ten Scores",
                               .board = "The Paddock BBS",
                               .made = {2026, 12, 21, 14, 5, 9},
                               .entries = {},
                               .league =
                                   door::WebLeague{"Dixie League", {}, {2026, 12, 21, 13, 50, 0}}};
  for (int rank = 1; rank <= 10; ++rank) {
    // Names long enough and with enough to escape to cost what a real board costs.
    const std::string name = "Ren\x82 \"Ace\" O'Neil & <Co> " + std::to_string(rank);
    standings.entries.push_back({100000 - rank * 1000, name, {}});
    standings.league->entries.push_back({200000 - rank * 1000, name, "Night Owl \xb0\xb1\xb2 BBS"});
  }
  return standings;
}

void BM_WriteWebPage(benchmark::State& state) {
  door::testing::TestDoor t;
  std::filesystem::create_directory(t.dir.path() / "www");
  const door::WebStandings standings = FullStandings();
  for (auto _ : state) {
    door::WriteWebStandings(*t.files, "www", standings);
  }
}
BENCHMARK(BM_WriteWebPage)->Unit(benchmark::kMicrosecond);

void BM_RenderWebPage(benchmark::State& state) {
  const door::WebStandings standings = FullStandings();
  for (auto _ : state) {
    benchmark::DoNotOptimize(door::RenderWebPage(standings));
    benchmark::DoNotOptimize(door::RenderWebJson(standings));
  }
}
BENCHMARK(BM_RenderWebPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
