// The race card: its frame for a visit to the track, and the runners and odds of each race.
#include "game/race_card.h"
#include "game/race_card_internal.h"

#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "game/game_random.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/settlement.h"
#include "game/stable_file.h"
#include "game/wager_race.h"
#include "platform/screen/cp437.h"
#include "platform/text/fields.h"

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

// Bright white on blue with colour codes acted on, so it suits the game's own texts; horse names
// and owners go through EntryLine and are shown without codes.
void ShowOnCard(Game& game, std::string_view text, int row, int col) {
  door::Show(game.door, text,
             {.fg = 15, .bg = 1, .row = row, .col = col, .newline = true, .codes = true});
}

// A stable that cannot field five different horses would draw runners for ever.
void ShowStableTooSmall(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(door, "The stable needs at least five horses with different names to race!",
             {.fg = 12, .bg = 0, .row = 11, .col = 1, .newline = true, .centre = true});
  door::Show(door, "Please ask your sysop to check the stable file RACELOT.DAT.",
             {.fg = 14, .bg = 0, .row = 13, .col = 1, .newline = true, .centre = true});
  door::PressEnter(door);
}

// Counts names, not records: five records with four names would leave DrawRunners looking for the
// fifth runner without end.
bool StableCanRace(const std::vector<HorseRecord>& horses) {
  return DistinctNames(horses) >= kRunners;
}

// "│ 1 │ " + name + " │ " + owner + "  │ " + last finish + "  │" + wins + " │ 1/" + odds + " │".
std::string EntryLine(int program_number, const HorseRecord& horse, int odds) {
  // Fixed field widths keep the bars under the headings and the line at 79 columns. That sum
  // counts the odds as one character, so odds of 10 or more would push the right border out.
  return std::string(kEntryLeadIns[static_cast<std::size_t>(program_number - 1)]) +
         FitText(horse.Name, 20) + std::string(" │ "_cp437) + FitText(horse.Owner, 20) +
         std::string("  │ "_cp437) + FitText(horse.LastFinish, 10) + std::string("  │"_cp437) +
         FitText(horse.Wins, 5) + std::string(" │ 1/"_cp437) + std::to_string(odds) +
         std::string(" │"_cp437);
}

} // namespace

// Checks the caller and the stable first, puts the frame up once, then repeats only the steps of a
// single race. Each step in the loop answers no to end the visit, and the function then returns to
// its caller without further drawing.
void PlayRaces(Game& game) {
  if (!RaceEntryCheck(game)) {
    return;
  }
  // Checked ahead of CountRace, so a stable that cannot race does not use up one of the caller's
  // races for the day. A missing or cut stable file does not get as far as the message: the
  // runtime error leaves this function.
  if (!StableCanRace(ReadStable(game.door.files))) {
    ShowStableTooSmall(game);
    return;
  }
  Reseed(game);
  // Drawn once before the loop, so the races of one visit share the distance set here. Draw counts
  // from 1: a 2 picks index 1, "6 Furl".
  game.state.Distance = std::string(kDistances[static_cast<std::size_t>(Draw(game, 3) - 1)]);
  RaceCardLayout(game);
  while (true) {
    // The order matters, and the first no skips the rest: the race is counted before the card
    // prints its number, and the bet is taken once the runners and odds are on screen.
    if (!CountRace(game) || !RaceCardPrepare(game) || !PlaceWager(game)) {
      return;
    }
    // Set only after the bet is placed; SettleRace clears it before it touches the cash.
    game.state.RaceUnderWay = true;
    ++game.session().visit.RacesRun; // for the session log
    RunRace(game);
    // SettleRace answers no when the cash is down to zero or less, and the play-again question is
    // then not asked.
    if (!SettleRace(game) || !PlayAgain(game)) {
      return;
    }
  }
}

void RaceCardLayout(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  const std::string top =
      std::string("┌"_cp437) + ascii::Repeat("─"_cp437, 77) + std::string("┐"_cp437);
  const std::string blank = std::string("│"_cp437) + std::string(77, ' ') + std::string("│"_cp437);
  door::Show(door, top, {.fg = 11, .bg = 1, .row = 1, .col = 1, .newline = true, .codes = true});
  door::Show(door, blank, {.fg = 11, .bg = 1, .row = 2, .col = 1, .newline = true, .codes = true});
  for (std::size_t i = 0; i < kFrameRows3To9.size(); ++i) {
    door::Show(door, kFrameRows3To9[i],
               {.fg = 11,
                .bg = 1,
                .row = static_cast<int>(i) + 3,
                .col = 1,
                .newline = true,
                .codes = true});
  }
  // Centred over the blank row 2 drawn above, so it has to come after it; the other way round the
  // blank row would wipe the title.
  door::Show(
      door,
      std::string("-=≡[ "_cp437) + game.session().names.BbsName +
          std::string(" International Racecourse ]≡=-"_cp437),
      {.fg = 12, .bg = 1, .row = 2, .col = 1, .newline = true, .centre = true, .codes = true});
  // Column 59 comes right after the frame's dollar sign. SignedText puts a blank before a positive
  // number, so 1350 reads "$ 1350".
  ShowOnCard(game, SignedText(game.state.Cash), 8, 59);
}

void DrawRunners(Game& game, const std::vector<HorseRecord>& horses) {
  GameState& state = game.state;
  const int count = static_cast<int>(horses.size());
  for (int k = 0; k < kRunners; ++k) {
    while (true) {
      Reseed(game);
      // Draw counts from 1, which makes the result the record number in the stable file as well;
      // only the vector index needs the minus one.
      const int record_no = Draw(game, count);
      const HorseRecord& horse = horses[static_cast<std::size_t>(record_no - 1)];
      bool taken = false;
      // Looks only at the places already filled in this race, so what the later entries hold does
      // not matter.
      for (int j = 0; j < k; ++j) {
        taken = taken || state.Entries[static_cast<std::size_t>(j)].Horse.Name == horse.Name;
      }
      if (!taken) {
        // Keeps the record number beside a copy of the horse: settlement later writes the result
        // back to that record, even if the stable has been read again since.
        state.Entries[static_cast<std::size_t>(k)] = RaceEntry{record_no, horse};
        break;
      }
    }
  }
}

// Fills in the frame that RaceCardLayout has drawn, which must therefore be on screen. It runs
// again for each race without redrawing the frame, so what it prints has to cover the previous
// race's values.
bool RaceCardPrepare(Game& game) {
  door::Door& door = game.door;
  GameState& state = game.state;
  ShowOnCard(game, state.TrackCondition, 4, 12);
  ShowOnCard(game, state.Distance, 6, 12);
  ShowOnCard(game, "#" + SignedText(state.RacesToday), 8, 13);
  // Padded to 35 columns, the width of the winner line that SettleRace leaves here, so nothing of
  // the last race shows through.
  ShowOnCard(game, "Welcome to a day at the races!     ", 8, 21);

  // The stable may have changed since the visit began (another node, the sysop).
  const std::vector<HorseRecord> horses = ReadStable(door.files);
  // The check in PlayRaces covered an earlier reading; this one guards the list that DrawRunners
  // is about to use, before its loop could run without end.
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
    // Program number k belongs on row 3 + k, so 1 to 5 land on rows 4 to 8, beside the numbers
    // printed in the frame.
    ShowOnCard(game, "1/" + std::to_string(state.Odds[static_cast<std::size_t>(k - 1)]), 3 + k, 6);
  }

  // The official program, rows 11 to 21.
  const std::string rule = ascii::Repeat("─"_cp437, 77);
  door::Show(door, std::string("┌"_cp437) + rule + std::string("┐"_cp437),
             {.fg = 15, .bg = 7, .row = 11, .col = 1, .newline = true, .codes = true});
  door::Show(
      door,
      "│                         {-=≡[ OFFICIAL PROGRAM ]≡=-{                          │"_cp437,
      {.fg = 15, .bg = 7, .row = 12, .col = 1, .newline = true, .codes = true});
  // Race number and distance are laid over the heading row, so they follow it. The six-character
  // distance at column 72 ends at 77, clear of the border in column 79.
  door::Show(door, "Race #" + SignedText(state.RacesToday),
             {.fg = 14, .bg = 7, .row = 12, .col = 3, .newline = true, .codes = true});
  door::Show(door, state.Distance,
             {.fg = 14, .bg = 7, .row = 12, .col = 72, .newline = true, .codes = true});
  door::Show(door, std::string("├"_cp437) + rule + std::string("┤"_cp437),
             {.fg = 15, .bg = 7, .row = 13, .col = 1, .newline = true, .codes = true});
  door::Show(
      door,
      "│ {#{ │ {HORSE NAME{           │ {HORSE OWNER NAME{      │ {LAST FINISH{ │ {WINS{ │ {ODDs{│"_cp437,
      {.fg = 15, .bg = 7, .row = 14, .col = 1, .newline = true, .codes = true});
  door::Show(
      door, "│───│──────────────────────│───────────────────────│─────────────│──────│─────│"_cp437,
      {.fg = 15, .bg = 7, .row = 15, .col = 1, .newline = true, .codes = true});
  // Each runner's line on its own background: blue, green, cyan, red, magenta. The fields are
  // shown as stored, so colour-code characters in a name stay as they are.
  for (int k = 1; k <= kRunners; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    door::Show(door, EntryLine(k, state.Entries[index].Horse, state.Odds[index]),
               {.fg = 15, .bg = k, .row = 15 + k, .col = 1, .newline = true});
  }
  door::Show(door, std::string("└"_cp437) + rule + std::string("┘"_cp437),
             {.fg = 15, .bg = 7, .row = 21, .col = 1});
  return true;
}

} // namespace game
