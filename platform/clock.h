// The clock seam: local time of day and date, a monotonic clock, and pauses.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int year = 1994; // four digits
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  bool operator==(const LocalTime&) const = default;
};

class Clock {
public:
  virtual ~Clock() = default;
  // The local time of day and date.
  virtual LocalTime Now() = 0;
  // Milliseconds on a clock that never jumps (for pauses, pacing and the tick count).
  virtual std::int64_t MonotonicMs() = 0;
  // Sleeps for the given milliseconds on the monotonic clock.
  virtual void SleepMs(std::int64_t ms) = 0;
  // The idle wait: returns when one of the descriptors (-1 = none) is readable or hung up (true),
  // or after timeout_ms (false). Never spins.
  virtual bool WaitForInput(int first_fd, int second_fd, std::int64_t timeout_ms) = 0;
  // Seconds since 1970-01-01 00:00 UTC, for times that other machines read (the league's
  // packets).
  virtual std::int64_t UnixSeconds() = 0;
};

// The PC's timer tick count: 18.2 ticks a second on the monotonic clock.
inline std::int64_t TickCount(Clock& clock) {
  return clock.MonotonicMs() * 182 / 10000;
}

// The machine's own clock.
class SystemClock final : public Clock {
public:
  LocalTime Now() override;
  std::int64_t MonotonicMs() override;
  void SleepMs(std::int64_t ms) override;
  bool WaitForInput(int first_fd, int second_fd, std::int64_t timeout_ms) override;
  std::int64_t UnixSeconds() override;
};

} // namespace platform
