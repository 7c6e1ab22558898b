// The league's standings in the game, after the board's own scores, and its table for the web
// page.
#include "league/standings.h"

#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <array>

namespace league {

namespace {

// The scoreboard viewer's colours by line: title, date, rule, rank 1, ranks 2 to 10, rule.
constexpr std::array<int, 14> kViewerColours = {15, 10, 14, 12, 11, 11, 11,
                                                11, 11, 11, 11, 11, 11, 14};

// The door folder's league; none without a configuration, nor for a broken one, which counts as
// no league: the sysop reads why in the visit's line of the session log.
std::optional<LeagueConfig> ConfiguredLeague(door::Door& door) {
  std::optional<ConfigResult> league = LoadLeagueConfig(door.files, ConfigNeed::kComplete);
  if (!league) {
    return std::nullopt;
  }
  if (!league->ok()) {
    door::NoteOnce(door, "no league: " + DescribeConfigError(league->errors.front()));
    return std::nullopt;
  }
  return std::move(league->config);
}

} // namespace

void ShowLeagueStandings(door::Door& door) {
  const std::optional<LeagueConfig> league = ConfiguredLeague(door);
  if (!league) {
    return;
  }
  door::ClearScreen(door, 0);
  std::vector<std::string> lines;
  try {
    lines = door::WholeTextLines(door.files.ReadBytes(league->bulletin));
  } catch (const platform::RuntimeError&) {
    lines.clear(); // no standings received yet
  }
  if (lines.size() < kViewerColours.size()) {
    door::NewLines(door, 2);
    door::Show(door, "The league's standings have not come in yet.",
               {.fg = 12, .bg = 0, .row = 0, .col = 0, .newline = true, .centre = true});
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Names are shown as they are: the colour-code characters in them are not interpreted.
      door::Show(door, std::string_view(lines[i]),
                 {.fg = kViewerColours[std::min(i, kViewerColours.size() - 1)],
                  .bg = 0,
                  .row = 0,
                  .col = 0,
                  .newline = true});
    }
  }
  door::PressEnter(door);
}

std::optional<door::WebLeague> LeagueWebTable(door::Door& door) {
  if (!ConfiguredLeague(door)) {
    return std::nullopt;
  }
  return door::ReadWebLeague(door);
}

} // namespace league
