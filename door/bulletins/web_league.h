// The league's table for the board's web page. racelot-league keeps it in the door folder each
// time it writes the league's standings, so that a caller's visit, which never reads the league's
// packets, writes the page with the league's table beside the board's own.
//
// LEAGUE/WEBTABLE.DAT, text lines ending in LF, the fields of a line parted by one TAB:
//   RACELOT LEAGUE TABLE 1
//   name    Dixie League                      (the league's name; may be empty)
//   made    2026-12-21T14:05:09               (when racelot-league wrote the standings)
//   entry   12000   Pat Quick   Night Owl BBS (score, name, board; up to ten, in rank order)
// Texts are CP437 and shown names (no control characters, so no TAB in a field). The number on
// line 1 is the format's version: a door refuses a version it does not know. The file is
// replaced whole, in one step.
#pragma once

#include "door/terminal/door.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

inline constexpr std::string_view kWebLeagueFile = "LEAGUE/WEBTABLE.DAT";

// One line of a table, in rank order. Texts are CP437 as the door's files hold them; `board` is
// the player's own board, for the league's table only.
struct WebEntry {
  std::int32_t score = 0;
  std::string name;
  std::string board;
  bool operator==(const WebEntry&) const = default;
};

struct WebLeague {
  std::string name; // CP437; empty when the league has no name of its own
  std::vector<WebEntry> entries;
  platform::LocalTime made; // when the league's standings were written
  bool operator==(const WebLeague&) const = default;
};

// "2026-12-21T14:05:09", the local time of the board's machine.
std::string IsoTime(const platform::LocalTime& t);

// The file's text; names go in as shown (ShownName), and at most ten entries.
std::string WebLeagueText(const WebLeague& league);

// The table of the door folder's file. A missing file, one that cannot be read or that does not
// read as a table gives nothing, and a note in the visit's log (once) says why.
std::optional<WebLeague> ReadWebLeague(Door& door);

} // namespace door
