// Output pacing at the caller's connect rate for links with no line speed of their own.
#include "platform/link/link_pacing.h"

#include "platform/text/number_scan.h"

#include <algorithm>

namespace platform {

// Turns a connect rate into characters a second and meters output from a bucket counted in
// thousandths of a character. Wait sleeps until a run may go and returns the grant; the sender
// must then call Spend, or the same tokens are granted again.
std::optional<std::int64_t> PacedCharsPerSecond(std::string_view connect_rate) {
  const std::optional<std::int64_t> rate = ascii::ConnectRateNumber(connect_rate);
  if (!rate || *rate / 10 == 0) {
    return std::nullopt;
  }
  return *rate / 10;
}

Pacer::Pacer(Clock& clock, std::int64_t chars_per_second)
    : clock_(clock), rate_(std::max<std::int64_t>(chars_per_second, 1)),
      capacity_(std::max<std::int64_t>(rate_ / 50, 2) * 1000), last_ms_(clock.MonotonicMs()) {}

void Pacer::Refill() {
  const std::int64_t now = clock_.MonotonicMs();
  if (now > last_ms_) {
    // rate_ characters a second is rate_ milli-characters a millisecond.
    tokens_ = std::min(capacity_, tokens_ + (now - last_ms_) * rate_);
    last_ms_ = now;
  }
}

std::size_t Pacer::Wait(std::size_t wanted) {
  for (std::int64_t ms; (ms = MsUntilRun(wanted)) > 0;) {
    clock_.SleepMs(ms);
  }
  return Available(wanted);
}

std::int64_t Pacer::MsUntilRun(std::size_t wanted) {
  // Capped at Run, which stays below capacity_, so that the target can be reached.
  const auto run = static_cast<std::int64_t>(std::min(wanted, Run())) * 1000;
  Refill();
  // Rounds up. From empty at 3840, a run of 68 needs (68000 + 3839) / 3840 = 18 ms, which brings
  // 69120: 69 characters.
  return tokens_ >= run ? 0 : (run - tokens_ + rate_ - 1) / rate_;
}

std::size_t Pacer::Available(std::size_t wanted) {
  Refill();
  return tokens_ < 1000 ? 0
                        : std::min<std::size_t>(wanted, static_cast<std::size_t>(tokens_ / 1000));
}

void Pacer::Spend(std::size_t sent) {
  tokens_ -= static_cast<std::int64_t>(sent) * 1000;
}

} // namespace platform
