// The game record: daily race limit, colour setting at entry, track condition, menu items, the
// player's working state, the current race card, wager and result.
#pragma once

#include <string>

namespace game {

struct GameState {
  int DailyRaceLimit = 0;
  bool ColorAtEntry = false;
  bool LoggedIn = false; // the player's ledger entry is loaded: orderly ends save it
};

} // namespace game
