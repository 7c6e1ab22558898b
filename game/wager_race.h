// The wager and the race: the caller picks a horse and a bet on the card, then watches the five
// runners cross the lower half of the screen. Chance alone decides the race. Rows and columns
// count from 1.
#pragma once

#include "game/game.h"

namespace game {

// Asks for the horse and the bet. Yes with ChosenHorse and Bet set; no when the caller answered
// "@" (back to the main menu).
bool PlaceWager(Game& game);
// Draws the track and runs the race until three horses have finished; Places holds the order.
void RunRace(Game& game);

} // namespace game
