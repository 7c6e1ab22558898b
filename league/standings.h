// The league's standings: the top ten across the newest standings of every board (score, the
// player's name, the board's name), written as a plain and an ANSI colour bulletin in the frame
// and colours of the board's own top-ten bulletins, and shown in the game after the scores.
#pragma once

#include "door/bulletins/top_ten.h"
#include "door/bulletins/web_league.h"
#include "door/terminal/door.h"
#include "league/config.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

// One board's newest top ten, as its packet carried it.
struct BoardStanding {
  int board = 0;
  std::string board_name;
  door::TopTen entries;
};

struct LeagueEntry {
  std::int32_t score = 0;
  std::string name;
  std::string board_name;
  bool operator==(const LeagueEntry&) const = default;
};

// The ten best entries of all boards, best first; on equal scores the lower board number and
// then the higher place on that board's list go first. A board's unused places ("NO NAME" with 0)
// take no league place; places left over stay empty ("NO NAME", 0, no board).
std::vector<LeagueEntry> LeagueTopTen(const std::vector<BoardStanding>& boards);

door::BulletinLines RenderLeagueBulletins(const platform::LocalTime& now,
                                          const std::vector<LeagueEntry>& entries);

// Writes both bulletins, each replaced whole: the plain one at `bulletin_path`, the colour one
// beside it by the scoreboard's naming rule.
void WriteLeagueBulletins(platform::FileSystem& files, std::string_view bulletin_path,
                          const door::BulletinLines& lines);

// In the game, after the scores: when the door folder holds a league's configuration, the
// league's plain bulletin in the scoreboard viewer's colours, then a key to go on. Without a
// league it shows nothing; a broken configuration counts as no league and leaves a line in
// RACELOT.LOG.
void ShowLeagueStandings(door::Door& door);

// The league's table for the board's web page, when the door folder holds a league's
// configuration: the one racelot-league keeps (door::ReadWebLeague, which notes a missing or
// damaged one in RACELOT.LOG). Nothing without a league, or with a broken configuration.
std::optional<door::WebLeague> LeagueWebTable(door::Door& door);

} // namespace league
