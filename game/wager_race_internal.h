// The race's geometry and steps, for RunRace and its tests.
#pragma once

#include "game/wager_race.h"

#include <string_view>

namespace game {

// Track geometry: lanes on rows 13, 15, .., 21. The horses start in column 7, left of the gate
// post in 8; a horse has finished in column 77, right of the finish post in 76.
inline constexpr int kStartColumn = 7;
inline constexpr int kFinishedColumn = 77;

// One race step's placing: positions of 77 or more become 77 and every horse that has just
// arrived is placed, lowest program number first.
void PlaceFinishers(GameState& state);
// One race step's move: every horse still running moves 1 to 3 columns, past the posts.
void MoveRunners(Game& game);

// The connect rates at which the race pauses one second after every third step: 9600 and more,
// and every rate that is not a number.
bool RacePauses(std::string_view connect_rate);

} // namespace game
