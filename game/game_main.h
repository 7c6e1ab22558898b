// The game's spine: start-up in its fixed order (the game's names, door start-up, the daily race
// limit, the ANSI check, colour, title, track condition, log-in) and the main menu loop. Rows and
// columns count from 1.
#pragma once

#include "game/game.h"

#include <string_view>

namespace game {

// The program's entry: start-up, then the main menu. Ends only by throwing (door::SessionEnd,
// platform::RuntimeError), which the door's top level catches.
[[noreturn]] void GameMain(Game& game, std::string_view command_tail);

} // namespace game
