// What a caller's paste of 1 MB into a full line costs the door: the time until the door answers
// the Enter that follows, and the bytes it sends back meanwhile. The door's own line editor and
// link run on pipes: a thread pastes 1 MB into a five-character line as fast as the pipe takes it,
// then presses Enter until the line is done; another drains and counts what the door sends. Keys
// beyond the link's ring are dropped and a burst of refused keys rings the bell once, so the bytes
// back stay near one bell per half second of paste (a bell a refused key would be 23 MB back).
#include "door/terminal/door.h"
#include "door/terminal/input.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/link/link_stream.h"
#include "platform/testing/fakes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kPaste = 1 << 20;

// arg: the connect rate that paces the door's output (0: no pacing)
void BM_PasteIntoAFullLine(benchmark::State& state) {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::atomic<long> bytes_back{0};
  std::thread drain([&bytes_back, fd = output[0]] {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      bytes_back += n;
    }
  });
  platform::MapEnvironment environment;
  if (state.range(0) == 0) {
    environment.values["RACELOT_PACING"] = "off";
  }
  const std::string rate = state.range(0) == 0 ? "LOCAL" : std::to_string(state.range(0));
  platform::SystemClock clock;
  platform::testing::FakeClock key_clock;
  platform::testing::ScriptedKeyboard keyboard(key_clock);
  platform::HeadlessConsole console;
  platform::testing::FakeProcesses processes;
  platform::testing::RecordingSystemLog system_log;
  auto files = platform::MakeDosFileSystem(environment);
  platform::StreamLink link(platform::StreamKind::kStdio, environment, clock, input[0], output[1]);
  door::Door door{{},     console,     keyboard,  link,       clock,
                  *files, environment, processes, system_log, nullptr};
  door::SessionInfo& s = door.session;
  s.terminal.AnsiDetected = s.terminal.ColorOn = true;
  s.connection.ConnectRate = rate;
  s.terminal.CrLf = "\r\n";
  s.terminal.EscChar = "\x1b";
  s.terminal.SpaceChar = " ";
  s.time.LogonMinutesLeft = s.time.MinutesLeft = 600;
  const platform::LocalTime now = clock.Now();
  s.time.StartMinute = s.time.LogonMinute = now.hour * 60 + now.minute;
  s.terminal.CursorRow = s.terminal.CursorCol = 1;

  double seconds = 0;
  long back = 0;
  for (auto _ : state) {
    link.Open({platform::LinkBackend::kFossil, 1, 0, rate});
    bytes_back = 0;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread caller([&] {
      const std::string paste(kPaste, '7');
      for (std::size_t sent = 0; sent < paste.size();) {
        const ssize_t n = write(input[1], paste.data() + sent, paste.size() - sent);
        if (n <= 0) {
          return;
        }
        sent += static_cast<std::size_t>(n);
      }
      // Keys that find the ring full are dropped: Enter until the door has taken one.
      while (!done) {
        if (write(input[1], "\r", 1) != 1) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    door::GetInput(door, {.max_length = 5,
                          .input_fg = 14,
                          .input_bg = 0,
                          .prompt_fg = 11,
                          .prompt_bg = 0,
                          .row = 0,
                          .col = 0});
    done = true;
    caller.join();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    link.FlushInput();
    link.Close();
    back = bytes_back;
  }
  state.counters["pasted_bytes"] = static_cast<double>(kPaste);
  state.counters["seconds"] = seconds;
  state.counters["bytes_back"] = static_cast<double>(back);
  close(output[1]);
  drain.join();
  close(output[0]);
  close(input[0]);
  close(input[1]);
}

BENCHMARK(BM_PasteIntoAFullLine)
    ->Arg(0)
    ->Arg(38400)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
