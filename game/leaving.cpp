// View Scores, the leaving sequence, the save of the ledger at the session's end and the game's
// error trap. Rows count from 1.
#include "game/leaving.h"
#include "game/leaving_internal.h"

#include "door/bulletins/top_ten.h"
#include "door/bulletins/web_page.h"
#include "door/terminal/show_text.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "league/standings.h"
#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"
#include "platform/settings.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace game {

namespace {

// Where a fault of the standard library is reported: the game's own code has no line numbers.
constexpr int kGameLocation = 0;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kOutOfStringSpace = 14;

void ApplyCashCeiling(GameState& state) {
  if (state.Cash >= kCashCeiling) {
    state.Cash = 0;
  }
}

// The closing screen: the game's lettering, its version line and "Updating Scoreboard!".
void ShowClosingScreen(Game& game) {
  door::Door& door = game.door;
  const door::SessionInfo& s = door.session;
  // Row, colour, text; every line centred on black with a line break after it.
  const struct {
    int row;
    int colour;
    std::string text;
  } lines[] = {
      {5, 9, std::string("█▀█ ▄▀█ █▀▀ █▀▀ █   █▀█ ▀█▀"_cp437)},
      {6, 9, std::string("█▀▄ █▀█ █▄▄ ██▄ █▄▄ █▄█  █ "_cp437)},
      {7, 14, "The racecourse door for bulletin board systems"},
      {8, 15, ""},
      {9, 11, s.names.GameFileName + ".EXE Version" + s.names.GameVersion},
      {10, 15, "Thank you for a day at the races!"},
      {11, 13, "Your stable and your cash wait for your next visit."},
      {13, 12, "Updating Scoreboard!"},
  };
  door::ClearScreen(door, 0);
  for (const auto& line : lines) {
    door::Show(
        door, std::string_view(line.text),
        {.fg = line.colour, .bg = 0, .row = line.row, .col = 1, .newline = true, .centre = true});
  }
}

// The scoreboard's update with its bulletins, and the web page with the league's table beside the
// board's when the sysop names a folder for the page (the table is read only then).
void UpdateScoreboard(Game& game) {
  door::Door& door = game.door;
  std::optional<door::WebLeague> league;
  if (!platform::SettingText(door.environment, door::kWebDirSetting).empty()) {
    league = league::LeagueWebTable(door);
  }
  door::TopTenUpdate(door, game.state.Cash, std::move(league));
}

// The closing screen from the scoreboard on: the board gets the cash on hand, the colour flag goes
// back to what the BBS handed over, and the door's exit follows.
[[noreturn]] void FinishLeaving(Game& game) {
  ShowClosingScreen(game);
  UpdateScoreboard(game);
  game.session().terminal.ColorOn = game.state.ColorAtEntry;
  throw door::SessionEnd{door::EndReason::kQuit};
}

} // namespace

void ViewScores(Game& game) {
  door::ClearScreen(game.door, 0);
  UpdateScoreboard(game);
  door::TopTenShow(game.door, "N");
  league::ShowLeagueStandings(game.door);
}

void LeaveGame(Game& game) {
  ApplyCashCeiling(game.state);
  PlayerSave(game);
  // Saved: a lost carrier from here on must not save a second time.
  game.state.LoggedIn = false;
  FinishLeaving(game);
}

void LeaveGameTurnedAway(Game& game) {
  door::TopTenShow(game.door, "y");
  FinishLeaving(game);
}

void SaveLedgerOnSessionEnd(Game& game) {
  if (!game.state.LoggedIn) {
    return;
  }
  game.state.LoggedIn = false;
  // A caller who hangs up on a race that is running must not keep the stake.
  if (game.state.RaceUnderWay) {
    game.state.RaceUnderWay = false;
    game.state.Cash = Clamp32(static_cast<std::int64_t>(game.state.Cash) - game.state.Bet);
  }
  ApplyCashCeiling(game.state);
  PlayerSave(game);
}

void RunUnderGameErrorTrap(Game& game, const std::function<void()>& body) {
  try {
    body();
  } catch (const door::SessionEnd&) {
    SaveLedgerOnSessionEnd(game);
    throw;
  } catch (const platform::RuntimeError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw platform::RuntimeError(platform::error_code::kOutOfMemory, kGameLocation,
                                 "out of memory");
  } catch (const std::length_error&) {
    throw platform::RuntimeError(kOutOfStringSpace, kGameLocation, "out of string space");
  } catch (const std::out_of_range&) {
    throw platform::RuntimeError(kSubscriptOutOfRange, kGameLocation, "subscript out of range");
  } catch (const std::overflow_error&) {
    throw platform::RuntimeError(platform::error_code::kOverflow, kGameLocation, "overflow");
  } catch (const std::exception& e) {
    throw platform::RuntimeError(platform::error_code::kIllegalFunctionCall, kGameLocation,
                                 e.what());
  }
}

} // namespace game
