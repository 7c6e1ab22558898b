// The edges of the game: the closing screen, the save of the ledger when a session ends in order,
// and the game's error trap. The menu's View Scores and Quit are in game/menu_actions.h.
// Rows count from 1.
#pragma once

#include "game/game.h"

#include <cstdint>
#include <functional>

namespace game {

// Cash of this much or more is reset to 0 when the player leaves; 2,000,000,000 stays.
inline constexpr std::int32_t kCashCeiling = 2000000001;

// The game's error trap around its body: a SessionEnd saves the ledger and goes on to the door's
// exit; a run-time error goes on to the door's error exit unchanged; the standard library's
// faults become the matching run-time errors (exhausted memory is error 7).
void RunUnderGameErrorTrap(Game& game, const std::function<void()>& body);

} // namespace game
