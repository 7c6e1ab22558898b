// The settlement of a race: the bet paid out or collected, the results on the card, the runners'
// records written back to the stable file at once, and the play-again question. Rows and columns
// count from 1.
#pragma once

#include "game/game.h"

#include <cstdint>
#include <string_view>

namespace game {

// Yes when the caller still has cash (the play-again question follows); otherwise the broke
// notice and no.
bool SettleRace(Game& game);
// Yes for another race, no for the main menu.
bool PlayAgain(Game& game);

// What a winning bet brings: bet x (odds + 1), twice that on the caller's own horse; held within
// the 32-bit range.
std::int32_t AmountWon(std::int32_t bet, int odds, bool own_horse);
// The last finish of an unplaced runner, by program number.
std::string_view UnplacedComment(int program_number);

} // namespace game
