// The steps of the game's start-up and its main menu, for GameMain and its tests.
#pragma once

#include "game/game_main.h"

#include <string_view>

namespace game {

// The daily race limit when local mode has no configuration file, or its line is missing or not a
// number.
inline constexpr int kDefaultDailyRaceLimit = 5;

// Start-up from the ANSI check on, once the door has started and the daily race limit is read:
// the turn-away without ANSI, the colour question, title, track condition, log-in, main menu.
[[noreturn]] void GameStart(Game& game);
// The main menu, drawn from the top, and its command prompt. Does not return.
[[noreturn]] void MainMenu(Game& game);

// Reads the daily race limit from the configuration file's next line (the default when local mode
// opened none, or the line is missing) and closes the file.
void ReadDailyRaceLimit(Game& game);
// The limit from the configuration file's line: its leading number, else the default.
int ParseDailyRaceLimit(std::string_view line);

} // namespace game
