// The game's chance: draws from 1 to k on the one generator, and the re-seed from the time of day
// that the game does before its draws.
#pragma once

#include "game/game.h"

#include <cstdint>

namespace game {

// Mixes the time of day into the generator's running state: two re-seeds within one tick of the
// clock still give different draws, because the state has moved on between them.
void Reseed(Game& game);
// A draw from 1 to k: INT(r * k) + 1.
int Draw(Game& game, int k);

} // namespace game
