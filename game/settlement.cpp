// The settlement of a race: the bet paid out or collected, the results and the play-again
// question.
#include "game/settlement.h"
#include "game/settlement_internal.h"

#include "door/terminal/input.h"
#include "door/terminal/prompts.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/stable_file.h"
#include "platform/screen/cp437.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <array>
#include <string>

namespace game {

namespace {

constexpr int kWinsWrap = 9999; // a count that reaches it starts again at 1

// Last finish of an unplaced runner, by program number 1 to 5.
constexpr std::array<std::string_view, kRunners> kUnplacedComments = {
    "GaveItAway", "Wide Turn", "No Rally", "Tire Early", "No Threat"};
// Last finish of the first three places.
constexpr std::array<std::string_view, 3> kPlacedComments = {"Big Win", "SecondBest", "Easy Third"};

const HorseRecord& Runner(const GameState& state, int program_number) {
  return state.Entries[static_cast<std::size_t>(program_number - 1)].Horse;
}

// The runners' last finishes and the winner's wins, written back at once and in one step: a
// race is in the stable whole or not at all. Name and last finish are this race's; owner and wins
// are taken as they are on disk now, so that a horse sold or a race won on another node meanwhile
// is kept.
void WriteRunnerRecords(Game& game) {
  GameState& state = game.state;
  std::array<int, kRunners> record_nos{};
  for (std::size_t i = 0; i < record_nos.size(); ++i) {
    record_nos[i] = state.Entries[i].RecordNo;
  }
  UpdateHorses(game.door.files, record_nos, [&](std::size_t index, HorseRecord& record) {
    const int program_number = static_cast<int>(index) + 1;
    HorseRecord& runner = state.Entries[index].Horse;
    runner.Owner = record.Owner;
    runner.LastFinish = std::string(UnplacedComment(program_number));
    if (program_number == state.Places[0]) {
      const int wins = WinsValue(record.Wins) + 1;
      runner.Wins = WinsText(wins >= kWinsWrap ? 1 : wins);
    } else {
      runner.Wins = record.Wins;
    }
    for (std::size_t place = 0; place < kPlacedComments.size(); ++place) {
      if (state.Places[place] == program_number) {
        runner.LastFinish = std::string(kPlacedComments[place]);
      }
    }
    record.Name = runner.Name;
    record.Owner = runner.Owner;
    record.LastFinish = runner.LastFinish;
    record.Wins = runner.Wins;
    return true;
  });
}

void ShowBrokeNotice(Game& game) {
  door::Door& door = game.door;
  door::CLRSOL(door, 23, 36, 0);
  ShowBrokeBanner(door, 16);
  door::PressEnter(door);
}

} // namespace

std::string_view UnplacedComment(int program_number) {
  return kUnplacedComments[static_cast<std::size_t>(program_number - 1)];
}

std::int32_t AmountWon(std::int32_t bet, int odds, bool own_horse) {
  std::int64_t amount = static_cast<std::int64_t>(bet) * (static_cast<std::int64_t>(odds) + 1);
  if (own_horse) {
    amount *= 2;
  }
  return Clamp32(amount);
}

bool OwnerFieldIsName(std::string_view owner_field, std::string_view user_name) {
  return owner_field == FitText(user_name, 20);
}

bool SettleRace(Game& game) {
  door::Door& door = game.door;
  GameState& state = game.state;
  const int winner = state.Places[0];
  state.RaceUnderWay = false;
  if (state.ChosenHorse != winner) {
    state.Cash = Clamp32(static_cast<std::int64_t>(state.Cash) - state.Bet);
    state.AmountWon = 0;
    state.ResultText = "LOSE";
  } else {
    const auto index = static_cast<std::size_t>(winner - 1);
    state.AmountWon =
        AmountWon(state.Bet, state.Odds[index],
                  OwnerFieldIsName(state.Entries[index].Horse.Owner, door.session.drop.UserName));
    state.Cash = Clamp32(static_cast<std::int64_t>(state.Cash) + state.AmountWon);
    state.ResultText = "%*^WIN!^";
  }

  // Blank-padded to the 35 columns of the commentary lines, so that none of the last one stays.
  door::Show(
      door, "And THE WINNER Racelot: Horse #" + std::to_string(winner) + "   ",
      {.fg = 15, .bg = 1, .beep = true, .row = 8, .col = 21, .newline = true, .codes = true});
  for (int place = 1; place <= 3; ++place) {
    const int horse = state.Places[static_cast<std::size_t>(place - 1)];
    door::CLRMOL(door, 3 + place, 27, 26, 1);
    door::Show(door, "#" + std::to_string(horse) + " {*{ " + Runner(state, horse).Name,
               {.fg = 15, .bg = 1, .row = 3 + place, .col = 27, .newline = true, .codes = true});
  }
  door::CLRMOL(door, 6, 66, 13, 1);
  door::Show(door, SignedText(state.AmountWon),
             {.fg = 15, .bg = 1, .row = 6, .col = 66, .newline = true, .codes = true});
  door::CLRMOL(door, 8, 59, 20, 1);
  door::Show(door, SignedText(state.Cash),
             {.fg = 15, .bg = 1, .row = 8, .col = 59, .newline = true, .codes = true});

  WriteRunnerRecords(game);

  if (state.Cash > 0) {
    return true;
  }
  ShowBrokeNotice(game);
  return false;
}

bool PlayAgain(Game& game) {
  door::Door& door = game.door;
  while (true) {
    door::CLRSOL(door, 23, 36, 0);
    door::Show(door, ascii::Repeat("▄"_cp437, 13), {.fg = 1, .bg = 0, .row = 14, .col = 35});
    door::Show(door,
               std::string("█ *^You^ "_cp437) + game.state.ResultText + std::string("*^!^ █"_cp437),
               {.fg = 1, .bg = 7, .row = 15, .col = 35, .codes = true});
    door::Show(door, ascii::Repeat("▀"_cp437, 13), {.fg = 1, .bg = 0, .row = 16, .col = 35});
    door::Show(door, ascii::Repeat("▄"_cp437, 44), {.fg = 1, .bg = 0, .row = 18, .col = 21});
    door::Show(door, std::string("█"_cp437) + std::string(42, ' ') + std::string("█"_cp437),
               {.fg = 1, .bg = 7, .row = 19, .col = 21});
    door::Show(door, ascii::Repeat("▀"_cp437, 44), {.fg = 1, .bg = 0, .row = 20, .col = 21});
    door::GetInput(door, {.max_length = 1,
                          .input_fg = 4,
                          .input_bg = 7,
                          .auto_enter = true,
                          .text = "Do you want to play again <Y/N> ? ",
                          .prompt_fg = 4,
                          .prompt_bg = 7,
                          .row = 19,
                          .col = 25});
    // The Amount and Horse fields are emptied; Won keeps the last amount.
    door::CLRMOL(door, 4, 66, 13, 1);
    door::CLRMOL(door, 5, 66, 13, 1);
    door::CLRSOL(door, 23, 36, 0);
    door::Show(door, "", {.fg = 15, .bg = 0, .row = 23, .col = 0});
    const std::string answer = ascii::Upper(door.session.terminal.LastInput);
    if (answer == "Y") {
      return true;
    }
    if (answer == "N") {
      return false;
    }
  }
}

} // namespace game
