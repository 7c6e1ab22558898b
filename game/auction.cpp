// The horse auction: a player with $2000 or more is offered one horse of the stable that the
// player does not own, for $1500. Buying makes the player the horse's owner in the stable file,
// which doubles the player's winnings whenever it wins. Rows and columns count from 1.
#include "door/terminal/guards.h"
#include "door/terminal/input.h"
#include "door/terminal/prompts.h"
#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "game/game_random.h"
#include "game/game_text.h"
#include "game/menu_actions.h"
#include "game/stable_file.h"
#include "platform/screen/cp437.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <array>
#include <string>
#include <vector>

namespace game {

namespace {

constexpr std::int32_t kHorsePrice = 1500;
constexpr std::int32_t kAuctionThreshold = 2000;
// The 25th draw ends the search: at most 24 horses are looked at.
constexpr int kDrawLimit = 25;
// The caller answered Y for a horse that another node has sold meanwhile: the cash stays.
constexpr std::string_view kHorseJustSold =
    "Sorry, that horse has just been sold to another player!";

// The sale's test of ownership, looser than the race's: the owner field, taken to the length of
// the caller's name, is the name (both in upper case). So JOHN owns JOHNSON's horse too, and a
// name longer than the 20-character field owns none.
bool OwnerFieldBeginsWithName(const HorseRecord& horse, std::string_view user_name) {
  if (user_name.size() > horse.Owner.size()) {
    return false;
  }
  return ascii::Upper(horse.Owner.substr(0, user_name.size())) == ascii::Upper(user_name);
}

void ShowCashLine(Game& game) {
  door::Show(
      game.door, "You have $" + SignedText(game.state.Cash) + " on hand!",
      {.fg = 14, .bg = 0, .row = 13, .col = 0, .newline = true, .centre = true, .codes = true});
}

void ShowOffer(Game& game, const HorseRecord& horse) {
  door::Door& door = game.door;
  const std::string rule = ascii::Repeat("─"_cp437, 73);
  const struct {
    int row;
    std::string text;
  } frame[] = {
      {5, "  " + std::string("┌"_cp437) + rule + std::string("┐"_cp437)},
      {6,
       std::string(
           "  │                    {-=≡[ HORSE AUCTION INFORMATION ]≡=-{                  │"_cp437)},
      {7, "  " + std::string("├"_cp437) + rule + std::string("┤"_cp437)},
      {8,
       std::string(
           "  │ {#{ │ {HORSE NAME{            │ {HORSE OWNER NAME{       │ {LAST FINISH{ │ {WINS{ │"_cp437)},
      {9,
       std::string(
           "  │───│───────────────────────│────────────────────────│─────────────│──────│"_cp437)},
  };
  door::ClearScreen(door, 0);
  for (const auto& line : frame) {
    door::Show(door, std::string_view(line.text),
               {.fg = 15, .bg = 4, .row = line.row, .col = 1, .newline = true, .codes = true});
  }
  // The data row: horse name in columns 9-28, owner 33-52, last finish 58-67, wins 71-75.
  const std::string row =
      std::string("  │ 1 │ "_cp437) + FitText(horse.Name, 20) + std::string("  │ "_cp437) +
      FitText(horse.Owner, 20) + std::string("   │ "_cp437) + FitText(horse.LastFinish, 10) +
      std::string("  │"_cp437) + FitText(horse.Wins, 5) + std::string(" │"_cp437);
  door::Show(door, std::string_view(row),
             {.fg = 15, .bg = 1, .row = 10, .col = 1, .newline = true});
  door::Show(door, "  " + std::string("└"_cp437) + rule + std::string("┘"_cp437),
             {.fg = 15, .bg = 4, .row = 11, .col = 1});
  ShowCashLine(game);
  door::Show(door, ascii::Repeat("▄"_cp437, 14), {.fg = 1, .bg = 0, .row = 15, .col = 33});
  door::Show(door, "█ *^COST $1500^ █"_cp437,
             {.fg = 1, .bg = 7, .row = 16, .col = 33, .codes = true});
  door::Show(door, ascii::Repeat("▀"_cp437, 14), {.fg = 1, .bg = 0, .row = 17, .col = 33});
}

void ShowNotEligible(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(
      door, "Sorry, You need at least $2000 to be eligible to buy a horse.",
      {.fg = 14, .bg = 0, .row = 12, .col = 1, .newline = true, .centre = true, .codes = true});
  door::Show(
      door, "Keep playing those ponies!",
      {.fg = 13, .bg = 0, .row = 14, .col = 1, .newline = true, .centre = true, .codes = true});
  door::PressEnter(door);
}

void ShowNoneForSale(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(door, "Sorry, there are no horses For Sale today!",
             {.fg = 12, .bg = 0, .row = 12, .col = 1, .newline = true, .centre = true});
  door::PressEnter(door);
}

// Draws among the stable's records until one that the caller does not own turns up; 0 when
// the draws run out (or the stable is empty).
int DrawHorseForSale(Game& game, const std::vector<HorseRecord>& horses) {
  const int count = static_cast<int>(horses.size());
  if (count == 0) {
    return 0;
  }
  for (int attempts = 1;; ++attempts) {
    Reseed(game);
    const int record_no = Draw(game, count);
    if (attempts >= kDrawLimit) {
      return 0;
    }
    if (!OwnerFieldBeginsWithName(horses[static_cast<std::size_t>(record_no - 1)],
                                  game.session().drop.UserName)) {
      return record_no;
    }
  }
}

// The sale's own change of the record: the caller becomes the owner, but only of the horse as it
// was offered. Between the offer and the answer may lie minutes, and another node may have sold
// the horse meanwhile: then nothing is written and false is returned.
bool SellHorse(Game& game, int record_no, const HorseRecord& offered, const std::string& owner) {
  const std::array<int, 1> records{record_no};
  return UpdateHorses(game.door.files, records, [&](std::size_t, HorseRecord& record) {
    if (record.Name != offered.Name || record.Owner != offered.Owner) {
      return false;
    }
    record.Owner = owner;
    return true;
  });
}

void Purchase(Game& game, int record_no, const HorseRecord& offered) {
  door::Door& door = game.door;
  const std::string owner = FitText(game.session().drop.UserName, 20);
  // The horse is the buyer's on disk before anything else happens, so that a hang-up during the
  // screens that follow cannot take the price without handing over the horse. Only the owner
  // field is the sale's own: the other fields stay as they are on disk now.
  if (!SellHorse(game, record_no, offered, owner)) {
    door::CLRMOL(door, 19, 24, 37, 0);
    door::Show(door, kHorseJustSold, {.fg = 12, .bg = 0, .row = 19, .col = 1, .centre = true});
    door::WaitSeconds(door, 2);
    return;
  }
  game.state.Cash -= kHorsePrice;

  door::CLRMOL(door, 19, 24, 37, 0);
  door::Show(door, std::string_view(owner),
             {.fg = 15, .bg = 1, .row = 10, .col = 33, .newline = true});
  // The new cash line is shorter than the old one: nothing of the old may stay beside it.
  door::CLREOL(door, 13, 1, 0);
  ShowCashLine(game);
  door::Show(door, "█ *^  SOLD!   ^ █"_cp437,
             {.fg = 1, .bg = 7, .row = 16, .col = 33, .codes = true});
  door::Show(door, "Thank you! Returning to Menu....", {.fg = 12, .bg = 0, .row = 19, .col = 25});
  door::WaitSeconds(door, 2);
}

} // namespace

void HorseAuction(Game& game) {
  if (game.state.Cash < kAuctionThreshold) {
    ShowNotEligible(game);
    return;
  }
  const std::vector<HorseRecord> horses = ReadStable(game.door.files);
  const int record_no = DrawHorseForSale(game, horses);
  if (record_no == 0) {
    ShowNoneForSale(game);
    return;
  }
  ShowOffer(game, horses[static_cast<std::size_t>(record_no - 1)]);
  door::SessionInfo& s = game.session();
  for (;;) {
    door::GetInput(game.door, {.max_length = 1,
                               .input_fg = 12,
                               .input_bg = 0,
                               .auto_enter = true,
                               .text = "Do you want buy this horse <Y/N> ? ",
                               .prompt_fg = 14,
                               .prompt_bg = 0,
                               .row = 19,
                               .col = 24});
    if (s.terminal.LastInput == "Y" || s.terminal.LastInput == "y") {
      Purchase(game, record_no, horses[static_cast<std::size_t>(record_no - 1)]);
      return;
    }
    if (s.terminal.LastInput == "N" || s.terminal.LastInput == "n") {
      return;
    }
  }
}

} // namespace game
