// The play activity and the race card: the frame that stays up for a visit to the track, and for
// each race the five runners drawn from the stable, their odds and the official program. Rows and
// columns count from 1.
#pragma once

#include "game/game.h"

#include <string>

namespace game {

// The P choice of the main menu: race after race until the caller stops, is broke, reaches the
// daily limit or answers "@". Returns to the main menu.
void PlayRaces(Game& game);
// Track, distance, race number, five different runners, their odds and the official program.
// No when the stable cannot field five different horses (a message was shown).
bool RaceCardPrepare(Game& game);

} // namespace game
