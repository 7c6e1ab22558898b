// The game's context: the door (session record and platform services), the game record and the
// random generator. Every game routine takes it by reference.
#pragma once

#include "door/terminal/door.h"
#include "game/game_state.h"
#include "platform/random.h"

namespace game {

struct Game {
  door::Door& door;
  platform::Random& random;
  GameState state;

  door::SessionInfo& session() { return door.session; }
};

} // namespace game
