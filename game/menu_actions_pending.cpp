// Temporary stand-ins for the main menu's choices in their own units, until they land.
#include "game/menu_actions.h"

#include "game/ledger.h"

namespace game {

void HorseAuction(Game &) {}
void ViewScores(Game &) {}
void LeaveGame(Game &game) {
  PlayerSave(game);
  throw door::SessionEnd{"Y"};
}
void LeaveGameTurnedAway(Game &) {
  throw door::SessionEnd{"Y"};
}
void ShowInstructions(Game &) {}
void ShowAbout(Game &) {}

} // namespace game
