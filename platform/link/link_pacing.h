// Output pacing for links with no line speed of their own (standard input/output, sockets): the
// caller's connect rate paces the output as a modem of that speed would, rate / 10 characters a
// second (eight data bits, a start and a stop bit). A token bucket on the monotonic clock: tokens
// come in at the line's rate, a short burst may be saved up, and a sender without tokens sleeps
// until a run of characters may go, so that the line is written a run at a time, not a byte.
#pragma once

#include "platform/clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The characters per second of a connect rate: "38400" gives 3840. None for a rate that is not a
// number ("LOCAL", empty) or zero. Leading digits count ("14400/ARQ" gives 1440).
std::optional<std::int64_t> PacedCharsPerSecond(std::string_view connect_rate);

class Pacer {
public:
  Pacer(Clock& clock, std::int64_t chars_per_second);

  // Sleeps until a run of characters (all of `wanted` when fewer) may go, then returns how many
  // of `wanted` may go now.
  std::size_t Wait(std::size_t wanted);
  // The milliseconds until that run may go: 0 when it may go now.
  std::int64_t MsUntilRun(std::size_t wanted);
  // How many of `wanted` may go now, without sleeping.
  std::size_t Available(std::size_t wanted);
  // The characters of one run: the burst less 2 ms of the line, so that a sleep's rounding never
  // overfills the bucket and loses time on the line.
  std::size_t Run() const {
    return static_cast<std::size_t>(std::max<std::int64_t>(capacity_ - 2 * rate_, 1000) / 1000);
  }
  // Counts characters that went out (no more than the last Wait granted).
  void Spend(std::size_t sent);

private:
  void Refill();

  Clock& clock_;
  std::int64_t rate_;       // characters per second
  std::int64_t capacity_;   // most milli-characters saved up: a 20 ms burst
  std::int64_t tokens_ = 0; // milli-characters
  std::int64_t last_ms_;
};

} // namespace platform
