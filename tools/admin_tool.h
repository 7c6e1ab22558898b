// racelot-admin, the sysop's tool for the players and the scoreboard: lists the player file
// RACELOT.USR and the score file RACELOT.BUL, starts a player over, resets the day's race counts
// and rebuilds the bulletins from the score file. It uses the game's player records and the
// door's scoreboard code, under the same locks the door takes.
//
// Resetting, as the tool means it:
// - a player starts over: cash 0 and no date of the last call, so the next call is a payday
//   and the player has $1000 and no races, exactly like a new player;
// - the day: every player's races today go back to 0 and may race again today, without
//   another $1000; with --payday the dates are cleared too, so each player's next call is a
//   payday.
// A player who is in the door while the tool runs saves the old state when leaving.
#pragma once

#include "door/terminal/door.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tools {

// The tool's command line (without the program name), run in `door`'s files and clock. With
// "-d DIR" the process changes into DIR first, since the score file names its bulletins from
// the door directory. Returns the exit code: 0 done, 1 a failure (nothing written), 2 a usage
// error.
int RunAdminTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 door::Door& door);

} // namespace tools
