// The scoreboard viewer: the plain bulletin shown to the caller line by line in the bulletin's
// colours, after an optional question.
#include "door/bulletins/shown_name.h"
#include "door/bulletins/top_ten.h"

#include "door/terminal/input.h"
#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "platform/runtime_error.h"

#include <array>

namespace door {

namespace {

// Viewer colours by line of the plain bulletin: title, date, rule, rank 1, ranks 2 to 10, rule.
constexpr std::array<int, 14> kViewerColours = {15, 10, 14, 12, 11, 11, 11,
                                                11, 11, 11, 11, 11, 11, 14};

bool IsYes(std::string_view ask) {
  return ask == "Y" || ask == "y";
}

} // namespace

void TopTenShow(Door& door, std::string_view ask) {
  ClearScreen(door, 0);
  if (IsYes(ask)) {
    Show(door, "                Would you like to see the Top Ten List? [Y/n] > ",
         {.fg = 14, .bg = 0, .row = 11, .col = 1});
    GetInput(door, {.max_length = 1,
                    .input_fg = 10,
                    .input_bg = 0,
                    .auto_enter = true,
                    .prompt_fg = 11,
                    .prompt_bg = 0,
                    .row = 0,
                    .col = 0});
    if (door.session.terminal.LastInput == "N" || door.session.terminal.LastInput == "n") {
      return;
    }
  }

  bool damaged = false;
  {
    const std::string score_file_name = ScoreFileName(door.session.names.GameFileName);
    const auto lock = door.files.Lock(score_file_name);
    if (door.files.Exists(score_file_name)) {
      if (door.files.Size(score_file_name) < 10) {
        // Emptied (the file layer removes nothing); the next update starts it from the template.
        door.files.WriteBytes(score_file_name, "");
        damaged = true;
      } else {
        const std::vector<std::string> lines =
            WholeTextLines(door.files.ReadBytes(score_file_name));
        door.session.BulletinPath = lines.empty()
                                        ? std::string()
                                        : HonouredBulletinPath(door, score_file_name, lines.front(),
                                                               door.files.Owner(score_file_name));
      }
    }
  }
  // No bulletin known yet (no score file at all in this session): nothing to show.
  if (damaged || door.session.BulletinPath.empty()) {
    NewLines(door, 2);
    Show(door, "Sorry, couldn't find the Top Ten List!",
         {.fg = 12, .bg = 0, .beep = true, .row = 0, .col = 0, .newline = true, .centre = true});
    PressEnter(door);
    return;
  }

  ClearScreen(door, 0);
  const std::vector<std::string> lines =
      WholeTextLines(door.files.ReadBytes(door.session.BulletinPath));
  if (lines.size() < kViewerColours.size()) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "plain bulletin has fewer than 14 lines");
  }
  for (std::size_t i = 0; i < kViewerColours.size(); ++i) {
    // Names are shown as they are: the colour-code characters in them are not interpreted. A
    // bulletin written before names were made harmless may still hold controls: shown as blanks.
    const std::string line = ShownName(lines[i]);
    Show(door, std::string_view(line),
         {.fg = kViewerColours[i], .bg = 0, .row = 0, .col = 0, .newline = true});
  }
  PressEnter(door);
}

} // namespace door
