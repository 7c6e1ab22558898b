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

} // namespace
} // namespace platform
