// The main menu's choices that live in their own units: the horse auction, the scores, leaving
// the game, the instructions and the About screen.
#pragma once

#include "game/game.h"

namespace game {

void HorseAuction(Game& game);
void ViewScores(Game& game);
// Quit: ledger saved, closing screen, scoreboard, colour flag handed back, door exit "Y".
void LeaveGame(Game& game);
// A caller turned away for the day at log-in: the top-ten list offered (TopTenShow with "y"),
// then the closing screen, the scoreboard with the cash as read, colour handed back, door exit
// "Y"; nothing is saved.
void LeaveGameTurnedAway(Game& game);
void ShowInstructions(Game& game);
void ShowAbout(Game& game);

} // namespace game
