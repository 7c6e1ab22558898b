#include "game/race_card.h"

#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "game/game_random.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/settlement.h"
#include "game/stable_file.h"
#include "game/wager_race.h"
#include "platform/screen/cp437.h"

#include <array>

namespace game {

namespace {

// Distance by a draw from 1 to 3.
constexpr std::array<std::string_view, 3> kDistances = {"1 Mile", "6 Furl", "5 Furl"};

// The card frame, rows 1 to 9; 79 columns once the colour codes are taken out. Panels: Odds in
// columns 2-9, Track/Dist/Race 11-18, Last Race Results 20-55, Your Bet and Cash 57-78.
constexpr std::array<std::string_view, 7> kFrameRows3To9 = {
    "├─[|Odds|]─┬─[|Track|]┬──────────[|Last Race Results|]───────┬─────[|Your Bet|]───────┤"_cp437,
    "│ {1.{     │        │ {1st *{                              │ {Amount ${             │"_cp437,
    "│ {2.{     ├─[|Dist|]─┤ {2nd *{                              │ {Horse  #{             │"_cp437,
    "│ {3.{     │        │ {3rd *{                              │ {Won    ${             │"_cp437,
    "│ {4.{     ├─[|Race|]─┼────────────────────────────────────┼─[|Your Cash On Hand|]──┤"_cp437,
    "│ {5.{     │        │                                    │ {${                    │"_cp437,
    "└────────┴────────┴────────────────────────────────────┴──────────────────────┘"_cp437,
};

// The lead-in of each program number's entry line.
constexpr std::array<std::string_view, kRunners> kEntryLeadIns = {
    "│ 1 │ "_cp437, "│ 2 │ "_cp437, "│ 3 │ "_cp437, "│ 4 │ "_cp437, "│ 5 │ "_cp437,
};

void ShowOnCard(Game& game, std::string_view text, int row, int col) {
  door::ShowText(game.door, text, 15, 1, 0, 0, row, col, 1, 0, 0, 1);
}

// A stable that cannot field five different horses would draw runners for ever.
void ShowStableTooSmall(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::ShowText(door, "The stable needs at least five horses with different names to race!", 12, 0,
                 0, 0, 11, 1, 1, 1, 0, 0);
  door::ShowText(door, "Please ask your sysop to check the stable file RACELOT.DAT.", 14, 0, 0, 0,
                 13, 1, 1, 1, 0, 0);
  door::PressEnter(door);
}

bool StableCanRace(const std::vector<HorseRecord>& horses) {
  return DistinctNames(horses) >= kRunners;
}

} // namespace

void PlayRaces(Game& game) {
  if (!RaceEntryCheck(game)) {
    return;
  }
  if (!StableCanRace(ReadStable(game.door.files))) {
    ShowStableTooSmall(game);
    return;
  }
  Reseed(game);
  game.state.Distance = std::string(kDistances[static_cast<std::size_t>(Draw(game, 3) - 1)]);
  RaceCardLayout(game);
  while (true) {
    if (!CountRace(game) || !RaceCardPrepare(game) || !PlaceWager(game)) {
      return;
    }
    game.state.RaceUnderWay = true;
    RunRace(game);
    if (!SettleRace(game) || !PlayAgain(game)) {
      return;
    }
  }
}

void RaceCardLayout(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  const std::string top = std::string("┌"_cp437) + Repeat("─"_cp437, 77) + std::string("┐"_cp437);
  const std::string blank = std::string("│"_cp437) + std::string(77, ' ') + std::string("│"_cp437);
  door::ShowText(door, top, 11, 1, 0, 0, 1, 1, 1, 0, 0, 1);
  door::ShowText(door, blank, 11, 1, 0, 0, 2, 1, 1, 0, 0, 1);
  for (std::size_t i = 0; i < kFrameRows3To9.size(); ++i) {
    door::ShowText(door, kFrameRows3To9[i], 11, 1, 0, 0, static_cast<int>(i) + 3, 1, 1, 0, 0, 1);
  }
  door::ShowText(door,
                 std::string("-=≡[ "_cp437) + game.session().BbsName +
                     std::string(" International Racecourse ]≡=-"_cp437),
                 12, 1, 0, 0, 2, 1, 1, 1, 0, 1);
  ShowOnCard(game, SignedText(game.state.Cash), 8, 59);
}

void DrawRunners(Game& game, const std::vector<HorseRecord>& horses) {
  GameState& state = game.state;
  const int count = static_cast<int>(horses.size());
  for (int k = 0; k < kRunners; ++k) {
    while (true) {
      Reseed(game);
      const int record_no = Draw(game, count);
      const HorseRecord& horse = horses[static_cast<std::size_t>(record_no - 1)];
      bool taken = false;
      for (int j = 0; j < k; ++j) {
        taken = taken || state.Entries[static_cast<std::size_t>(j)].Horse.Name == horse.Name;
      }
      if (!taken) {
        state.Entries[static_cast<std::size_t>(k)] = RaceEntry{record_no, horse};
        break;
      }
    }
  }
}

std::string EntryLine(int program_number, const HorseRecord& horse, int odds) {
  return std::string(kEntryLeadIns[static_cast<std::size_t>(program_number - 1)]) +
         FitText(horse.Name, 20) + std::string(" │ "_cp437) + FitText(horse.Owner, 20) +
         std::string("  │ "_cp437) + FitText(horse.LastFinish, 10) + std::string("  │"_cp437) +
         FitText(horse.Wins, 5) + std::string(" │ 1/"_cp437) + std::to_string(odds) +
         std::string(" │"_cp437);
}

bool RaceCardPrepare(Game& game) {
  door::Door& door = game.door;
  GameState& state = game.state;
  ShowOnCard(game, state.TrackCondition, 4, 12);
  ShowOnCard(game, state.Distance, 6, 12);
  ShowOnCard(game, "#" + SignedText(state.RacesToday), 8, 13);
  ShowOnCard(game, "Welcome to a day at the races!     ", 8, 21);

  // The stable may have changed since the visit began (another node, the sysop).
  const std::vector<HorseRecord> horses = ReadStable(door.files);
  if (!StableCanRace(horses)) {
    ShowStableTooSmall(game);
    return false;
  }
  state.Entries = {};
  DrawRunners(game, horses);

  // The odds do not depend on the horses' records.
  Reseed(game);
  for (int& odds : state.Odds) {
    odds = Draw(game, 9);
  }
  for (int k = 1; k <= kRunners; ++k) {
    ShowOnCard(game, "1/" + std::to_string(state.Odds[static_cast<std::size_t>(k - 1)]), 3 + k, 6);
  }

  // The official program, rows 11 to 21.
  const std::string rule = Repeat("─"_cp437, 77);
  door::ShowText(door, std::string("┌"_cp437) + rule + std::string("┐"_cp437), 15, 7, 0, 0, 11, 1,
                 1, 0, 0, 1);
  door::ShowText(
      door,
      "│                         {-=≡[ OFFICIAL PROGRAM ]≡=-{                          │"_cp437, 15,
      7, 0, 0, 12, 1, 1, 0, 0, 1);
  door::ShowText(door, "Race #" + SignedText(state.RacesToday), 14, 7, 0, 0, 12, 3, 1, 0, 0, 1);
  door::ShowText(door, state.Distance, 14, 7, 0, 0, 12, 72, 1, 0, 0, 1);
  door::ShowText(door, std::string("├"_cp437) + rule + std::string("┤"_cp437), 15, 7, 0, 0, 13, 1,
                 1, 0, 0, 1);
  door::ShowText(
      door,
      "│ {#{ │ {HORSE NAME{           │ {HORSE OWNER NAME{      │ {LAST FINISH{ │ {WINS{ │ {ODDs{│"_cp437,
      15, 7, 0, 0, 14, 1, 1, 0, 0, 1);
  door::ShowText(
      door, "│───│──────────────────────│───────────────────────│─────────────│──────│─────│"_cp437,
      15, 7, 0, 0, 15, 1, 1, 0, 0, 1);
  // Each runner's line on its own background: blue, green, cyan, red, magenta. The fields are
  // shown as stored, so colour-code characters in a name stay as they are.
  for (int k = 1; k <= kRunners; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    door::ShowText(door, EntryLine(k, state.Entries[index].Horse, state.Odds[index]), 15, k, 0, 0,
                   15 + k, 1, 1, 0, 0, 0);
  }
  door::ShowText(door, std::string("└"_cp437) + rule + std::string("┘"_cp437), 15, 7, 0, 0, 21, 1,
                 0, 0, 0, 0);
  return true;
}

} // namespace game
