// The wager and the race: the caller's horse and bet, then the five runners on the track.
#include "game/wager_race.h"
#include "game/wager_race_internal.h"

#include "door/terminal/guards.h"
#include "door/terminal/input.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "game/game_random.h"
#include "game/game_text.h"
#include "platform/screen/cp437.h"
#include "platform/text/fields.h"
#include "platform/text/number_scan.h"

#include <array>
#include <optional>
#include <string>

namespace game {

namespace {

// The posts' columns, on which no horse ever stands.
constexpr int kGatePost = 8;
constexpr int kFinishPost = 76;
constexpr std::int32_t kLargestBet = 1000;

int LaneRow(int program_number) {
  return 11 + 2 * program_number;
}

// The commentary, by the column of horse 1; every line is 35 characters, so each covers the last.
struct Commentary {
  int column;
  std::string_view text;
};
constexpr std::array<Commentary, 3> kCommentary = {{
    {25, "At the 1st turn, we got us a RACE! "},
    {42, "Approaching the half way point!!!! "},
    {60, "Here they come! Final turn........ "},
}};

void ShowCommentary(Game& game, std::string_view text, bool beep) {
  door::Show(
      game.door, text,
      {.fg = 15, .bg = 1, .beep = beep, .row = 8, .col = 21, .newline = true, .codes = true});
}

void DrawTrack(Game& game) {
  door::Door& door = game.door;
  door::Show(door,
             " Start                 1/4              1/2              3/4             Finish",
             {.fg = 15, .bg = 0, .row = 11, .col = 1, .newline = true, .codes = true});
  door::Show(door, ascii::Repeat("▄"_cp437, 79),
             {.fg = 9, .bg = 0, .row = 12, .col = 1, .newline = true, .codes = true});
  const std::string rail(
      "█───█--|█|----------------┼----------------┼----------------┼----------------{█{--█"_cp437);
  for (int k = 1; k <= kRunners; ++k) {
    const std::string lane = std::string("█ }"_cp437) + std::to_string(k) +
                             std::string("} █  |█|"_cp437) + std::string(67, ' ') +
                             std::string("{█{  █"_cp437);
    door::Show(door, lane,
               {.fg = 9, .bg = 0, .row = LaneRow(k), .col = 1, .newline = true, .codes = true});
    if (k < kRunners) {
      door::Show(
          door, rail,
          {.fg = 9, .bg = 0, .row = LaneRow(k) + 1, .col = 1, .newline = true, .codes = true});
    }
  }
  door::Show(door, ascii::Repeat("▀"_cp437, 79),
             {.fg = 9, .bg = 0, .row = 22, .col = 1, .codes = true});
}

bool IsPlaced(const GameState& state, int program_number) {
  for (int place = 0; place < 3; ++place) {
    if (state.Places[static_cast<std::size_t>(place)] == program_number) {
      return true;
    }
  }
  return false;
}

} // namespace

bool RacePauses(std::string_view connect_rate) {
  // A modem below 9600 bps paces the race by itself. Faster lines, and the rates that are no
  // number at all (LOCAL, TELNET), would show it as a blur: they get the pauses.
  const std::optional<std::int64_t> rate = ascii::ConnectRateNumber(connect_rate);
  return !rate || *rate >= 9600;
}

bool PlaceWager(Game& game) {
  door::Door& door = game.door;
  GameState& state = game.state;
  while (true) {
    int horse = 0;
    while (true) {
      door::CLREOL(door, 22, 1, 0);
      door::GetInput(door, {.max_length = 1,
                            .input_fg = 15,
                            .input_bg = 0,
                            .text = "Enter your Horse number <1-5> (@=Quit) ? ",
                            .prompt_fg = 14,
                            .prompt_bg = 0,
                            .row = 22,
                            .col = 1});
      const std::string answer = door.session.terminal.LastInput;
      const double value = NumericValue(answer);
      horse = static_cast<int>(RoundHalfEven(value));
      if (answer == "@") {
        return false;
      }
      // The rounded number is checked too, so that a fraction can never pick a horse outside 1-5.
      if (value > 0 && value < 6 && horse >= 1 && horse <= kRunners) {
        break;
      }
    }
    state.ChosenHorse = horse;
    door::Show(door, SignedText(horse),
               {.fg = 15, .bg = 1, .row = 5, .col = 66, .newline = true, .codes = true});
    door::CLRSOL(door, 22, 45, 0);
    state.MaxBet = state.Cash > kLargestBet ? kLargestBet : state.Cash;
    door::GetInput(door,
                   {.max_length = 4,
                    .input_fg = 15,
                    .input_bg = 0,
                    .text = "Enter your Wager $<1 -" + SignedText(state.MaxBet) + "> (@=Quit) ? ",
                    .prompt_fg = 14,
                    .prompt_bg = 0,
                    .row = 22,
                    .col = 1});
    door::CLRSOL(door, 22, 45, 0);
    const std::string answer = door.session.terminal.LastInput;
    const double value = NumericValue(answer);
    if (answer == "@") {
      return false;
    }
    if (value > 0 && value <= state.MaxBet) {
      state.Bet = static_cast<std::int32_t>(RoundHalfEven(value));
      return true;
    }
  }
}

void PlaceFinishers(GameState& state) {
  for (int& position : state.Positions) {
    if (position >= kFinishedColumn) {
      position = kFinishedColumn;
    }
  }
  // Horses that arrive in the same step are placed by program number, lowest first.
  for (int k = 1; k <= kRunners; ++k) {
    if (state.Positions[static_cast<std::size_t>(k - 1)] == kFinishedColumn &&
        !IsPlaced(state, k)) {
      ++state.Finishers;
      const auto place = static_cast<std::size_t>(state.Finishers - 1);
      if (place < state.Places.size() && state.Places[place] == 0) {
        state.Places[place] = k;
      }
    }
  }
}

void MoveRunners(Game& game) {
  for (int& position : game.state.Positions) {
    if (position != kFinishedColumn) {
      Reseed(game);
      position += Draw(game, 3);
    }
  }
  // No horse ever stands on a post.
  for (int& position : game.state.Positions) {
    if (position == kGatePost || position == kFinishPost) {
      ++position;
    }
  }
}

void RunRace(Game& game) {
  door::Door& door = game.door;
  GameState& state = game.state;
  door::Show(door, SignedText(state.Bet),
             {.fg = 15, .bg = 1, .row = 4, .col = 66, .newline = true, .codes = true});
  DrawTrack(game);
  state.Positions.fill(kStartColumn);
  state.Finishers = 0;
  state.StepCounter = 0;
  state.Places = {};

  while (true) {
    PlaceFinishers(state);
    for (int k = 1; k <= kRunners; ++k) {
      door::Show(door, "π"_cp437,
                 {.fg = 15,
                  .bg = 0,
                  .row = LaneRow(k),
                  .col = state.Positions[static_cast<std::size_t>(k - 1)],
                  .newline = true});
    }
    const int lead = state.Positions[0];
    if (lead == kStartColumn) {
      ShowCommentary(game, "The horses are at the post!        ", false);
      door::WaitSeconds(door, 2);
      ShowCommentary(game, "And They're OFF! A Great Start!!!!!", true);
    }
    for (const Commentary& line : kCommentary) {
      if (lead == line.column) {
        ShowCommentary(game, line.text, true);
      }
    }
    if (state.Finishers >= 3) {
      return;
    }
    // A pause every third step on a fast line or one with no modem's rate; a modem below 9600 bps
    // is slow enough to show the race without it.
    if (++state.StepCounter == 3) {
      if (RacePauses(door.session.connection.ConnectRate)) {
        door::WaitSeconds(door, 1);
      }
      state.StepCounter = 0;
    }
    for (int k = 1; k <= kRunners; ++k) {
      const int position = state.Positions[static_cast<std::size_t>(k - 1)];
      if (position != kFinishedColumn) {
        door::Show(door, " ",
                   {.fg = 15, .bg = 0, .row = LaneRow(k), .col = position, .newline = true});
      }
    }
    MoveRunners(game);
  }
}

} // namespace game
