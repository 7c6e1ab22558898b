// The time warnings on the caller's row 24.
#include "door/terminal/time_warning.h"
#include "door/terminal/time_warning_internal.h"

#include "door/terminal/show_text.h"
#include "platform/settings.h"

#include <algorithm>
#include <array>

namespace door {

namespace {

// The minutes left at which a notice is due, from the last to the first. None at 1 minute: the
// time guard ends the visit once fewer than 2 minutes are left.
constexpr std::array<int, 2> kWarningMinutes = {2, 5};
constexpr int kWarningRow = 24;
constexpr int kWarningForeground = 14; // yellow on black
constexpr int kWarningBackground = 0;

} // namespace

std::string TimeWarningText(int minutes_left) {
  return "You have " + std::to_string(minutes_left) +
         (minutes_left == 1 ? " minute left." : " minutes left.");
}

void WarnOfTimeLeft(Door& door) {
  SessionInfo& s = door.session;
  // Minutes given back arm the notices above the minutes left again.
  while (s.time.TimeWarningGiven != 0 && s.time.MinutesLeft > s.time.TimeWarningGiven) {
    const auto next =
        std::upper_bound(kWarningMinutes.begin(), kWarningMinutes.end(), s.time.TimeWarningGiven);
    s.time.TimeWarningGiven = next == kWarningMinutes.end() ? 0 : *next;
  }
  // The lowest mark reached that has had no notice yet.
  int due = 0;
  for (const int minutes : kWarningMinutes) {
    if (s.time.MinutesLeft <= minutes &&
        (s.time.TimeWarningGiven == 0 || minutes < s.time.TimeWarningGiven)) {
      due = minutes;
      break;
    }
  }
  if (due == 0) {
    return;
  }
  s.time.TimeWarningGiven = due;
  // The sysop's own game has no caller to warn; a terminal without ANSI cannot place the line.
  if (s.connection.LocalMode || !s.terminal.AnsiDetected ||
      !platform::SettingOn(door.environment, "RACELOT_TIME_WARNINGS")) {
    return;
  }
  const std::string text = TimeWarningText(s.time.MinutesLeft);
  const int col = static_cast<int>((80 - text.size()) / 2) + 1;
  const std::string row = std::to_string(kWarningRow);
  // ESC 7 / ESC 8 keep the cursor with its colours; ESC [s / ESC [u the cursor for terminals
  // that know only those.
  LinkSend(door, "\x1b"
                 "7\x1b[s" +
                     ColourPrefix(s, kWarningForeground, kWarningBackground) + "\x1b[" + row +
                     ";1H\x1b[K\x1b[" + row + ";" + std::to_string(col) + "H" + text +
                     "\x1b[u\x1b"
                     "8");
}

} // namespace door
