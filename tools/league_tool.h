// racelot-league: the sysop's tool for league play across boards, run by hand or from cron or a
// systemd timer, never by a caller's session:
//
//   racelot-league [-d DOOR-DIRECTORY] keygen | send | receive | status
//
// Each run reads RACELOT.LGE of the door directory (default: the current directory). Every log
// line of send and receive is printed on standard output and kept in LEAGUE/LEAGUE.LOG.
#pragma once

#include "platform/clock.h"
#include "platform/environment.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tools {

// Returns the exit code: 0 done, 1 a failure (a configuration error, a key, a file), 2 a usage
// error.
int RunLeagueTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const platform::Environment& environment, platform::Clock& clock);

} // namespace tools
