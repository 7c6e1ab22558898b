// The race card's steps, for the card and its tests: the frame, and the five runners drawn.
#pragma once

#include "game/race_card.h"

#include <vector>

namespace game {

// The card frame, the title and the cash on hand.
void RaceCardLayout(Game& game);

// The five runners: for each program number a record drawn again until its name differs from
// the runners already chosen. The stable must hold at least five different names.
void DrawRunners(Game& game, const std::vector<HorseRecord>& horses);

} // namespace game
