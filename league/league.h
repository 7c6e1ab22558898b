// The league's runs, as racelot-league makes them: the board's key pair, sending its standings
// and passing on the other boards', receiving and merging what came in, and the state at a
// glance. Every run works on the door folder that `files` is rooted at (an absolute folder: the
// flow files name the packets by their full paths) and holds the league state's lock throughout,
// so that two runs at once take turns.
//
// Folders and files in the door folder:
//   LEAGUE/STATE.DAT    the league state (league/state.h)
//   LEAGUE/OUT/LINK/    the packets attached for the link with board number LINK; the mailer
//                       deletes each one once it is sent
//   LEAGUE/BAD/         the refused packets, moved here from the inbound
//   LEAGUE/LEAGUE.LOG   every log line of the runs, also printed on standard output
//   LEAGUE/WEBTABLE.DAT the league's top ten as the board's web page shows it, written with the
//                       league's bulletins (door/bulletins/web_league.h)
#pragma once

#include "door/bulletins/top_ten.h"
#include "door/bulletins/web_league.h"
#include "league/config.h"
#include "league/standings.h"
#include "league/state.h"
#include "platform/clock.h"
#include "platform/files/files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace league {

inline constexpr std::string_view kLogFile = "LEAGUE/LEAGUE.LOG";

struct LeagueRun {
  platform::FileSystem& files;
  platform::Clock& clock;
  // Each log line, without its line end, as it also goes to LEAGUE/LEAGUE.LOG.
  std::function<void(const std::string&)> log;
  // Called after receive has written the league's bulletins, with the table it kept for the
  // board's web page; none when the run writes no page.
  std::function<void(const door::WebLeague&)> after_standings;
};

// This board's own top ten, as its score file (RACELOT.BUL) holds it.
door::TopTen BoardTopTen(platform::FileSystem& files);

// Makes the board's key pair into the configuration's secret file (mode 0600, never over an
// existing file) and gives the public key as the roster's member line takes it.
std::string MakeBoardKey(LeagueRun& run, const LeagueConfig& config);

// A new signed packet of the board's top ten (RACELOT.BUL) and, for each link, every board's
// newest packet that the link has not had yet, attached in the outbound.
void SendStandings(LeagueRun& run, const LeagueConfig& config);

// Checks and merges the league packets of the inbound, moves the refused ones to LEAGUE/BAD and
// writes the league's bulletins. A packet leaves the inbound only once the state holding it is
// in place, so a run cut short anywhere is completed by the next.
void ReceiveStandings(LeagueRun& run, const LeagueConfig& config);

struct BoardStatus {
  const Member* member = nullptr;
  bool this_board = false;
  bool link = false;
  std::optional<std::uint32_t> sequence; // of its newest packet held
  std::optional<std::int64_t> age_seconds;
};
struct LinkStatus {
  const Member* member = nullptr;
  std::vector<std::string> waiting; // packet files attached, not yet sent
  std::string flow_file;
  bool busy = false;
};
struct LeagueStatus {
  std::uint32_t sequence = 0;
  std::vector<BoardStatus> boards;
  std::vector<LinkStatus> links;
};
LeagueStatus ReadLeagueStatus(LeagueRun& run, const LeagueConfig& config);

} // namespace league
