// The instructions and the About screen, reached from the main menu. Both are static: one line
// per row on black with the inline colour codes interpreted, then the press-Enter pause. Nothing
// is drawn below row 21, so nothing scrolls before the pause line on row 23. Rows count from 1.
#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "game/menu_actions.h"
#include "platform/screen/cp437.h"

#include <span>
#include <string>

namespace game {

namespace {

struct ScreenLine {
  int row;
  int col;
  int colour;
  std::string text;
};

void ShowStaticScreen(Game& game, std::span<const ScreenLine> lines) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  for (const ScreenLine& line : lines) {
    door::Show(door, std::string_view(line.text),
               {.fg = line.colour,
                .bg = 0,
                .row = line.row,
                .col = line.col,
                .newline = true,
                .codes = true});
  }
  door::PressEnter(door);
}

} // namespace

void ShowInstructions(Game& game) {
  const ScreenLine lines[] = {
      {2, 1, 11, "How To Play!"},
      {3, 1, 8, std::string("▀▀▀▀▀▀▀▀▀▀▀▀"_cp437)},
      {4, 1, 11, "Racelot is a horse racing simulator that allows the player to wager on the"},
      {5, 1, 11, "horse that will win the race. Each race has five horses. Odds are set and"},
      {6, 1, 11, "the horse's record is displayed. This will help you decide on the best horse"},
      {7, 1, 11, "to wager on. There is no other types of bets other that the WIN BET. You will"},
      {8, 1, 11, "be given $1000 each day to wager. If you lose it, you will have to come back"},
      {9, 1, 11, "another day. Your sysop will set the total number of races per day."},
      {11, 1, 11, "When you win. You will be paid ({YOUR BET x THE ODDS} + YOUR BET). That means,"},
      {12, 1, 11, "a $10 bet on a horse with 1/2 odds will pay, $30. 1/1 odds will win you $20."},
      {14, 1, 11, "The stats display in the program are actual records of the horses performance"},
      {15, 1, 11, "on this BBS's Track. This along with the odds should help you pick the winner!"},
      {17, 1, 11,
       "The Top Score Bulletin will display the top ten players with the most money on."},
      {18, 1, 11, "hand. It will be updated after each game."},
      {20, 1, 11, "If you have $2000 on hand, you can buy a horse. Select 'B' at the menu. If you"},
      {21, 1, 11, "own a horse and you bet on him in the race, you will win Double your bet. "},
  };
  ShowStaticScreen(game, lines);
}

void ShowAbout(Game& game) {
  const door::SessionInfo& s = game.session();
  const ScreenLine lines[] = {
      // The game's lettering: RACE in solid blocks over LOT in double lines.
      {2, 1, 9, std::string("████▌ ▐███▌ ▐████ █████ "_cp437)},
      {3, 1, 9, std::string("█■■█  █■■■█ █     █■■■  "_cp437)},
      {4, 1, 9, std::string("█  ▐▌ █   █ ▐████ █████ "_cp437)},
      {5, 1, 14, std::string("║       ╔═════╗ ═══╦═══"_cp437)},
      {6, 1, 14, std::string("║       ║     ║    ║   "_cp437)},
      {7, 1, 14, std::string("╚══════ ╚═════╝    ╩   "_cp437)},
      {8, 1, 13, std::string(78, '\xDF')}, // ▀
      {10, 1, 12,
       s.names.GameFileName + ".EXE Version" + s.names.GameVersion +
           " is a horse racing door for bulletin boards."},
      {11, 1, 9, "Five horses run in every race, and chance alone decides the winner."},
      {12, 1, 11, "Bet on one horse to win, or buy a horse at auction to double your winnings."},
      {14, 1, 13, "Your cash and the races you ran today are kept from call to call."},
      {15, 1, 9, "Every race is written into the stable's records for the next caller to read."},
      {16, 1, 15, "The ten richest players are posted in a bulletin on the board."},
      {18, 1, 11, "Callers on several nodes can race at the same time."},
      {19, 1, 13, "Ask your sysop how many races the track runs each day."},
      {20, 1, 9, "Good luck at the windows, and may your horse come in first!"},
      {21, 55, 15, "-- The Racelot Paddock"},
  };
  ShowStaticScreen(game, lines);
}

} // namespace game
