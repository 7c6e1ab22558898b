// The real clock: local time of day and date, a monotonic clock, and pauses.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <poll.h>
#include <time.h>

namespace platform {

// The real clock reads the date and UTC seconds with time(), while pauses and elapsed milliseconds
// use CLOCK_MONOTONIC, which setting the system date does not move. WaitForInput falls back on
// SleepMs when there is no descriptor to poll.
LocalTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::int64_t SystemClock::UnixSeconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t SystemClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::SleepMs(std::int64_t ms) {
  if (ms <= 0) {
    return;
  }
  // The deadline is absolute, so a sleep interrupted by a signal resumes towards the same end.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += static_cast<time_t>(ms / 1000);
  ts.tv_nsec += static_cast<long>((ms % 1000) * 1000000);
  // tv_nsec must stay below one second: 0.9 s plus 300 ms carries to 1 s and 200000000 ns.
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

bool SystemClock::WaitForInput(int first_fd, int second_fd, std::int64_t timeout_ms) {
  pollfd fds[2];
  nfds_t count = 0;
  // A negative descriptor means none and takes no slot.
  for (int fd : {first_fd, second_fd}) {
    if (fd >= 0) {
      fds[count++] = pollfd{fd, POLLIN, 0};
    }
  }
  if (count == 0) {
    SleepMs(timeout_ms);
    return false;
  }
  return poll(fds, count, static_cast<int>(timeout_ms < 0 ? 0 : timeout_ms)) > 0;
}

} // namespace platform
