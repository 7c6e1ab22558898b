// How long the paced link takes to send one second of characters at the usual connect rates:
// 3,840 characters at 38400 should take one second, within 5 %. The link writes into a pipe that
// a thread drains as fast as it can, so only the pacing holds the characters back. Prints one
// line per rate and exits with 1 when a rate misses the 5 % window.
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/link_stream.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

double SecondsToSend(const char *rate, std::size_t characters, std::size_t per_send) {
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    std::perror("pipe");
    std::exit(2);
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
    link.Open({platform::LinkBackend::kFossil, 1, 0, rate});
    const std::string text(per_send, 'x');
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < characters; sent += per_send) {
      link.Send(std::string_view(text).substr(0, std::min(per_send, characters - sent)));
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    link.Close();
  }
  close(output[1]);
  drain.join();
  close(output[0]);
  close(input[0]);
  close(input[1]);
  return seconds;
}

} // namespace

int main() {
  struct Case {
    const char *rate;
    std::size_t per_send; // characters per Send: one status field, a screen line, a whole screen
  } cases[] = {{"2400", 16}, {"9600", 80}, {"38400", 80}, {"38400", 2000}, {"115200", 80}};
  int missed = 0;
  std::printf("%-8s %-10s %-10s %-9s %s\n", "rate", "chars", "per send", "seconds", "error");
  for (const Case &c : cases) {
    const std::size_t characters = static_cast<std::size_t>(std::stoi(c.rate)) / 10;
    const double seconds = SecondsToSend(c.rate, characters, c.per_send);
    const double error = (seconds - 1.0) * 100.0;
    const bool ok = error > -5.0 && error < 5.0;
    missed += ok ? 0 : 1;
    std::printf("%-8s %-10zu %-10zu %-9.4f %+.2f %%%s\n", c.rate, characters, c.per_send, seconds,
                error, ok ? "" : "  MISSED");
  }
  return missed == 0 ? 0 : 1;
}
