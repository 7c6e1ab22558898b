// The ledger's save at the session's end, which the game's error trap makes, for the trap and its
// tests.
#pragma once

#include "game/leaving.h"

namespace game {

// For every orderly end of the session (Quit, lost carrier, expired time, inactivity, the sysop's
// end key) once the caller has logged in: the ledger entry is saved with the cash ceiling
// applied, so that hanging up neither loses the day's races nor undoes a losing race. Saves at
// most once per session; does nothing before log-in or after the Quit sequence has saved.
void SaveLedgerOnSessionEnd(Game& game);

} // namespace game
