// The game's spine: start-up, the title screen, the colour question and the main menu.
#include "game/game_main.h"
#include "game/game_main_internal.h"

#include "door/session/door_start.h"
#include "door/terminal/guards.h"
#include "door/terminal/input.h"
#include "door/terminal/prompts.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "door/terminal/terminal_detect.h"
#include "game/game_random.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "game/race_card.h"
#include "platform/screen/cp437.h"
#include "platform/text/ascii.h"
#include "platform/text/number_scan.h"

#include <array>
#include <string>

namespace game {

namespace {

// Track condition by a draw from 1 to 3.
constexpr std::array<std::string_view, 3> kTrackConditions = {" FAST!", " WET!", "SLOPPY"};

// The text is only a view, so it must point to storage that outlives the table, as the string
// literals below do.
struct TitleRow {
  int row;
  int colour;
  std::string_view text;
};

// The title screen below the logo, rows 10 to 18 (row 13, the name and version, is built).
// None of these texts holds a colour-code character.
constexpr std::array<TitleRow, 7> kTitleRows = {{
    {10, 13, "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp437},
    {11, 9, "PRESENTS"},
    {14, 9, "A horse-racing door for your BBS"},
    {15, 11, "Five horses, one win bet, and chance alone decides"},
    {16, 13, "Native on Linux"},
    {17, 15, "Every race is written into the stable's own record book"},
    {18, 9, "Good luck at the track!"},
}};

// The logo: RACE in solid blocks (rows 4 to 6, bright blue), LOT in double lines (rows 7 to 9,
// yellow). Every row is 23 columns wide.
constexpr std::array<std::string_view, 6> kLogoRows = {
    "█████ ▐███▌ ▐████ █████"_cp437, "██■■█ ██■██ ██    ██■■ "_cp437,
    "██ ▐█ ██ ██ ▐████ █████"_cp437, " ║      ╔═════╗ ═══╦═══"_cp437,
    " ║      ║     ║    ║   "_cp437, " ╚═════ ╚═════╝    ╩   "_cp437,
};

// The main menu's three lines under the heading, rows 4 to 6.
constexpr std::array<TitleRow, 3> kMenuMakerRows = {{
    {4, 9, "A horse-racing door for your BBS"},
    {5, 13, "Native on Linux"},
    {6, 15, "Five horses, one bet: pick the winner!"},
}};

// Menu key by menu line: P, B, V, I, A, Q.
constexpr std::array<std::string_view, kMenuItems> kMenuKeys = {"P", "B", "V", "I", "A", "Q"};

// No blank is added before the version because GameMain sets GameVersion to " 1.0", which brings
// its own: the result is "RACELOT Version 1.0".
std::string TitleAndVersion(const door::SessionInfo& session) {
  return session.names.GameTitle + " Version" + session.names.GameVersion;
}

void ShowTitleScreen(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  for (std::size_t i = 0; i < kLogoRows.size(); ++i) {
    door::Show(door, kLogoRows[i],
               {.fg = i < 3 ? 9 : 14,
                .bg = 0,
                .row = static_cast<int>(i) + 4,
                .col = 5,
                .newline = true,
                .centre = true,
                .codes = true});
  }
  for (const TitleRow& line : kTitleRows) {
    door::Show(door, line.text,
               {.fg = line.colour,
                .bg = 0,
                .row = line.row,
                .col = 5,
                .newline = true,
                .centre = true,
                .codes = true});
    // Row 13 has no entry in the table because its text depends on the session's names. Showing it
    // right after row 11 keeps the output in row order.
    if (line.row == 11) {
      door::Show(
          door, TitleAndVersion(game.session()),
          {.fg = 12, .bg = 0, .row = 13, .col = 5, .newline = true, .centre = true, .codes = true});
    }
  }
}

// The caller's terminal must understand ANSI positioning.
[[noreturn]] void TurnAwayWithoutAnsi(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(door, "This Door requires ANSI.SYS compatibility!",
             {.fg = 15, .bg = 0, .row = 1, .col = 1, .newline = true});
  door::Show(door, "Returning you to the BBS",
             {.fg = 15, .bg = 0, .row = 2, .col = 1, .newline = true});
  // Gives the caller time to read the two lines before the throw ends the session.
  door::WaitSeconds(door, 3);
  throw door::SessionEnd{door::EndReason::kNoAnsi};
}

// GameStart calls this only while colour is off, so N needs no action and only the other answers
// change ColorOn.
void AskForColour(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(
      door, "This Program works better in color mode!",
      {.fg = 15, .bg = 0, .beep = true, .row = 0, .col = 0, .newline = true, .centre = true});
  door::GetInput(door, {.max_length = 1,
                        .input_fg = 15,
                        .input_bg = 0,
                        .auto_enter = true,
                        .text = "Do you want to turn on the ANSI Color [Y or N]? ",
                        .prompt_fg = 15,
                        .prompt_bg = 0,
                        .row = 6,
                        .col = 16});
  // Anything but N, an empty answer too, switches colour on.
  if (ascii::Upper(door.session.terminal.LastInput) != "N") {
    door.session.terminal.ColorOn = true;
  }
}

// Writes over the command prompt on row 20 and clears it after a second. Clearing starts at column
// 25, like the message: the next prompt begins at column 30 and would leave "Inval" standing in
// front of it.
void DispatchError(Game& game) {
  door::Door& door = game.door;
  door::Show(door, "Invalid selection! Try Again!",
             {.fg = 12, .bg = 0, .beep = true, .row = 20, .col = 25});
  door::WaitSeconds(door, 1);
  door::CLREOL(door, 20, 25, 0);
}

void DrawMainMenu(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(door, TitleAndVersion(game.session()),
             {.fg = 14, .bg = 0, .row = 3, .col = 1, .newline = true, .centre = true});
  for (const TitleRow& line : kMenuMakerRows) {
    door::Show(
        door, line.text,
        {.fg = line.colour, .bg = 0, .row = line.row, .col = 1, .newline = true, .centre = true});
  }
  // The box is filled, so it has to be drawn before the items that stand inside it.
  door::BOXIT(door, {.top = 9,
                     .left = 25,
                     .bottom = 18,
                     .right = 53,
                     .style = 2,
                     .frame_fg = 15,
                     .frame_bg = 4,
                     .fill_fg = 15,
                     .fill_bg = 4,
                     .shadow_bg = 0,
                     .title = "Main Menu",
                     .title_fg = 0,
                     .title_bg = 7});
  // Item n goes on row 11 + n, so the six items take rows 11 to 16, inside the box's rows 9 to 18.
  // The codes option makes the } marks set off the key letter instead of being shown.
  for (std::size_t n = 0; n < game.state.MenuItems.size(); ++n) {
    door::Show(door, game.state.MenuItems[n],
               {.fg = 14,
                .bg = 4,
                .row = 11 + static_cast<int>(n),
                .col = 32,
                .newline = true,
                .codes = true});
  }
}

} // namespace

// Takes the leading number and ignores what follows it: "7 races" gives 7, "many" gives the
// default 5 and "-4" gives 0.
int ParseDailyRaceLimit(std::string_view line) {
  // A line that does not start with a number (blanks and tabs aside) keeps the default.
  if (!ascii::ScanNumber(line, {.skip = ascii::kSpaceAndTab}).HasDigits()) {
    return kDefaultDailyRaceLimit;
  }
  // A limit below 0 would be the same as 0: no race at all.
  const std::int64_t limit = RoundHalfEven(NumericValue(line));
  // The limit is held between 0 and 32767 while still 64 bits wide, before it is narrowed to int:
  // 99999 comes out as 32767.
  return static_cast<int>(limit < 0 ? 0 : limit > 32767 ? 32767 : limit);
}

// Must run after DoorStart, which has by then read the door's own lines, so that the next line is
// the limit.
void ReadDailyRaceLimit(Game& game) {
  door::Door& door = game.door;
  game.state.DailyRaceLimit = kDefaultDailyRaceLimit;
  if (door.config_file && !door.config_file->AtEnd()) {
    game.state.DailyRaceLimit = ParseDailyRaceLimit(door.config_file->ReadLine());
  }
  // Closes the file and leaves the pointer null, so a second call would find no file and put the
  // default back.
  door.config_file.reset();
}

void GameMain(Game& game, std::string_view command_tail) {
  door::Door& door = game.door;
  door::SessionInfo& session = door.session;
  session.names.GameTitle = "RACELOT";
  session.names.GameFileName = "RACELOT";
  session.names.GameVersion = " 1.0";

  door::DoorStart(door, command_tail);
  ReadDailyRaceLimit(game);
  GameStart(game);
}

void GameStart(Game& game) {
  door::Door& door = game.door;
  door::SessionInfo& session = door.session;
  // Comes first because the title and the menu place their text by row and column, which a
  // terminal without ANSI cannot follow.
  door::DetectAnsi(door);

  if (!session.terminal.AnsiDetected) {
    TurnAwayWithoutAnsi(game);
  }
  // Saved before the question, which may switch colour on: a caller who arrives without colour and
  // answers Y has ColorOn true but ColorAtEntry false.
  game.state.ColorAtEntry = session.terminal.ColorOn;
  if (!session.terminal.ColorOn) {
    AskForColour(game);
  }

  // The order must match kMenuKeys and the branches in MainMenu, or a key would start a different
  // activity from the one shown beside it.
  game.state.MenuItems = {
      "}P}lay " + session.names.GameTitle,  "}B}uy a Race Horse", "}V}iew Scores", "}I}nstructions",
      "}A}bout " + session.names.GameTitle, "}Q}uit to BBS"};
  ShowTitleScreen(game);
  door::PressEnter(door);

  // Reseeding comes before the draw that follows. Draw gives 1 to 3, so 1 is taken off for the
  // index: a 2 picks entry 1, " WET!".
  Reseed(game);
  game.state.TrackCondition =
      std::string(kTrackConditions[static_cast<std::size_t>(Draw(game, 3) - 1)]);

  // Log-in has to come before the menu, whose races and horse purchases work on the caller's cash.
  PlayerLogIn(game);
  MainMenu(game);
}

// The outer loop draws the whole menu, the inner one only asks for a key. A finished activity
// leaves the inner loop, so the menu is drawn again; a wrong key stays in it and costs no redraw.
void MainMenu(Game& game) {
  door::Door& door = game.door;
  while (true) {
    DrawMainMenu(game);
    bool redraw = false;
    while (!redraw) {
      door::GetInput(door, {.max_length = 1,
                            .input_fg = 15,
                            .input_bg = 0,
                            .auto_enter = true,
                            .text = "Enter Your Command? ",
                            .prompt_fg = 15,
                            .prompt_bg = 0,
                            .row = 20,
                            .col = 30});
      // Upper case lets p and P choose the same item. An empty answer matches no key and is
      // treated as an invalid one.
      const std::string key = ascii::Upper(door.session.terminal.LastInput);
      redraw = true;
      if (key == kMenuKeys[0]) {
        PlayRaces(game);
      } else if (key == kMenuKeys[1]) {
        HorseAuction(game);
      } else if (key == kMenuKeys[2]) {
        ViewScores(game);
      } else if (key == kMenuKeys[3]) {
        ShowInstructions(game);
      } else if (key == kMenuKeys[4]) {
        ShowAbout(game);
      } else if (key == kMenuKeys[5]) {
        LeaveGame(game);
        // Leaving ends the session; should it ever come back, the session ends here.
        throw door::SessionEnd{door::EndReason::kQuit};
      } else {
        DispatchError(game);
        redraw = false;
      }
    }
  }
}

} // namespace game
