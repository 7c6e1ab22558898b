// Output pacing on a clock the test controls.
#include "platform/link/link_pacing.h"

#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PacedCharsPerSecond, ReadsTheConnectRate) {
  struct Case {
    const char* rate;
    std::optional<std::int64_t> chars;
  } cases[] = {
      {"38400", 3840},    {"2400", 240},       {"115200", 11520},
      {" 9600", 960},     {"14400/ARQ", 1440}, {"LOCAL", std::nullopt},
      {"", std::nullopt}, {"0", std::nullopt}, {"5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(PacedCharsPerSecond(c.rate), c.chars);
  }
}

// Sends `total` characters in writes of up to `chunk`, as the link does.
std::int64_t MillisecondsToSend(testing::FakeClock& clock, Pacer& pacer, std::size_t total,
                                std::size_t chunk) {
  const std::int64_t start = clock.MonotonicMs();
  while (total > 0) {
    const std::size_t granted = pacer.Wait(std::min(total, chunk));
    EXPECT_GT(granted, 0u);
    pacer.Spend(granted);
    total -= granted;
  }
  return clock.MonotonicMs() - start;
}

TEST(Pacer, OneSecondOfCharactersTakesOneSecondAtEveryRate) {
  for (std::int64_t chars : {240, 960, 3840, 11520}) {
    SCOPED_TRACE(chars);
    testing::FakeClock clock;
    Pacer pacer(clock, chars);
    const std::int64_t ms = MillisecondsToSend(clock, pacer, static_cast<std::size_t>(chars), 256);
    EXPECT_GE(ms, 995);
    EXPECT_LE(ms, 1005);
  }
}

TEST(Pacer, AnIdleLineSavesUpOnlyAShortBurst) {
  testing::FakeClock clock;
  Pacer pacer(clock, 3840);
  clock.Advance(60'000); // the caller read a menu for a minute
  const std::size_t burst = pacer.Wait(10'000);
  EXPECT_LE(burst, 3840u / 50) << "no more than 20 ms of characters at once";
  pacer.Spend(burst);
  const std::int64_t ms = MillisecondsToSend(clock, pacer, 3840, 256);
  EXPECT_GE(ms, 975);
}

// A sender without tokens sleeps until a run may go, so that the line is written a run at a
// time; a short text waits only for itself.
TEST(Pacer, ASenderWithoutTokensSleepsForAWholeRun) {
  struct Case {
    std::int64_t chars_per_second;
    std::size_t wanted;
    std::size_t granted;
    std::int64_t slept_ms;
  } cases[] = {
      {3840, 1000, 69, 18}, // 18 ms of the line
      {3840, 10, 10, 3},
      {240, 1000, 3, 13}, // at 2400 a run is three characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars_per_second);
    testing::FakeClock clock;
    Pacer pacer(clock, c.chars_per_second);
    EXPECT_EQ(pacer.Available(1), 0u) << "a new line has saved nothing";
    const std::int64_t start = clock.MonotonicMs();
    EXPECT_EQ(pacer.Wait(c.wanted), c.granted);
    EXPECT_EQ(clock.MonotonicMs() - start, c.slept_ms);
  }
}

} // namespace
} // namespace platform
