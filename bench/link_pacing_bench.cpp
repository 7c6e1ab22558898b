// How long the paced link takes to send one second of characters at the usual connect rates:
// 3,840 characters at 38400 should take one second, within 5 %. The link writes into a pipe that
// a thread drains as fast as it can, so only the pacing holds the characters back. The time is
// the wall time of the sends; "error_pct" is its distance from one second.
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/link/link_stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// args: connect rate, characters per Send (a status field, a screen line, a whole screen)
void BM_PacedSecond(benchmark::State& state) {
  const std::string rate = std::to_string(state.range(0));
  const auto characters = static_cast<std::size_t>(state.range(0) / 10);
  const auto per_send = static_cast<std::size_t>(state.range(1));
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::thread drain([fd = output[0]] {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  platform::MapEnvironment environment;
  platform::SystemClock clock;
  double seconds = 0;
  {
    platform::StreamLink link(platform::StreamKind::kStdio, environment, clock, input[0],
                              output[1]);
    const std::string text(per_send, 'x');
    for (auto _ : state) {
      // A fresh open each time: no characters saved up from the pause between iterations.
      link.Open({platform::LinkBackend::kFossil, 1, 0, rate});
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t sent = 0; sent < characters; sent += per_send) {
        link.Send(std::string_view(text).substr(0, std::min(per_send, characters - sent)));
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(seconds);
      link.Close();
    }
  }
  state.counters["chars"] = static_cast<double>(characters);
  state.counters["error_pct"] = (seconds - 1.0) * 100.0;
  close(output[1]);
  drain.join();
  close(output[0]);
  close(input[0]);
  close(input[1]);
}

BENCHMARK(BM_PacedSecond)
    ->Args({2400, 16})
    ->Args({9600, 80})
    ->Args({38400, 80})
    ->Args({38400, 2000})
    ->Args({115200, 80})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
