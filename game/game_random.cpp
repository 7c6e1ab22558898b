// The game's draws from 1 to k on the one generator, and its re-seed.
#include "game/game_random.h"

namespace game {

namespace {

// The time of day in hundredths of a second since midnight.
std::int32_t HundredthsOfDay(platform::Clock& clock) {
  const platform::LocalTime now = clock.Now();
  const int seconds = now.hour * 3600 + now.minute * 60 + now.second;
  // The clock's date and time have whole seconds; the monotonic clock gives the hundredths.
  return seconds * 100 + static_cast<int>((clock.MonotonicMs() / 10) % 100);
}

} // namespace

void Reseed(Game& game) {
  // The running state, as the generator's next draw taken to 32 bits.
  const auto state = static_cast<std::uint32_t>(game.random.NextReal() * 4294967296.0);
  const auto time_of_day = static_cast<std::uint32_t>(HundredthsOfDay(game.door.clock));
  // Knuth's multiplicative hash spreads the clock value over all 32 bits.
  game.random.Seed(state ^ (time_of_day * 2654435761u));
}

int Draw(Game& game, int k) {
  return platform::DrawFrom1To(game.random, k);
}

} // namespace game
