// The player ledger: the caller's cash on hand and races run today, the daily allowance of $1000
// paid on the first visit of each calendar day, the daily race limit and the broke check that
// stand between the main menu and a race, and the save of the ledger entry when the caller leaves.
// Rows and columns count from 1.
#pragma once

#include "game/game.h"
#include "game/player_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::int32_t kDailyAllowance = 1000;

// The caller's name key: UserName in upper case, fitted to 30 characters.
std::string NameKey(std::string_view user_name);
// Today's date as the system gives it: MM-DD-YYYY.
std::string TodayText(platform::Clock& clock);

// Finds or creates the caller's working state: payday on a new date, a new player with $1000.
// A caller who is over the daily limit on the same date is turned away for the day and leaves
// through the closing screen (does not return).
void PlayerLogIn(Game& game);
// Yes when the caller may race; otherwise the closed-for-today or broke screen and no.
bool RaceEntryCheck(Game& game);
// Counts a race; over the daily limit the closed-for-today screen and no (the count stays raised).
bool CountRace(Game& game);
// Writes the working state (name key, cash, today's date, races today) into the player file.
void PlayerSave(Game& game);
// The three-row "Sorry, You are broke!" banner from top_row down, in red at column 19.
void ShowBrokeBanner(door::Door& door, int top_row);

} // namespace game
