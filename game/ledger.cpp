// The player ledger: cash, races today, payday, the daily race limit and the broke check.
#include "game/ledger.h"

#include "door/terminal/prompts.h"
#include "door/terminal/show_text.h"
#include "game/game_text.h"
#include "game/menu_actions.h"
#include "platform/screen/cp437.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <cstdio>

namespace game {

namespace {

constexpr std::size_t kNameKeySize = 30;
constexpr int kRacesTodayMax = 32767; // the file's 16-bit field

void ShowBrokeScreen(Game& game) {
  door::ClearScreen(game.door, 0);
  ShowBrokeBanner(game.door, 10);
  door::PressEnter(game.door);
}

void ShowClosedForToday(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(
      door,
      "Sorry, " + game.session().names.BbsName + " International Racecourse is closed for today!",
      {.fg = 14, .bg = 0, .row = 12, .col = 1, .newline = true, .centre = true, .codes = true});
  door::Show(
      door, "Call back tommorow for more fast pace racing!",
      {.fg = 13, .bg = 0, .row = 14, .col = 1, .newline = true, .centre = true, .codes = true});
  door::PressEnter(door);
}

void ShowPaydayScreen(Game& game) {
  door::Door& door = game.door;
  door::ClearScreen(door, 0);
  door::Show(door, "Good news! Today was payday.",
             {.fg = 14, .bg = 0, .row = 9, .col = 1, .centre = true});
  door::Show(door, "So you cash your $1000 check and head to the racetrack!",
             {.fg = 10, .bg = 0, .row = 11, .col = 1, .centre = true});
  door::PressEnter(door);
}

} // namespace

// Upper case comes before the fit, so "john SMITH" and "John Smith" give one key. Names that agree
// in their first 30 characters share a ledger entry.
std::string NameKey(std::string_view user_name) {
  return FitText(ascii::Upper(user_name), kNameKeySize);
}

std::string TodayText(platform::Clock& clock) {
  const platform::LocalTime now = clock.Now();
  char text[16];
  // The leading zeros matter because dates are compared as text: January 28 must come out as
  // 01-28-1994 each time to count as the same day.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

void PlayerLogIn(Game& game) {
  GameState& state = game.state;
  const std::string key = NameKey(game.session().drop.UserName);
  const std::string today = TodayText(game.door.clock);
  const PlayerLookup lookup = LookUpPlayer(game.door.files, key);
  const int slot = lookup.slot;

  // The session log tells the cash in the player file before and after the visit.
  game.session().visit.CashBefore = slot == 0 ? 0 : lookup.record.Cash;
  // Slot 0 means no record was found. The new entry lives in memory until PlayerSave, which passes
  // the 0 on so that a record is added to the file.
  if (slot == 0) {
    state.Slot = 0;
    state.Found = false;
    state.Cash = kDailyAllowance;
    state.RacesToday = 0;
    ShowPaydayScreen(game);
    state.Entry = PlayerRecord{key, kDailyAllowance, today, 0};
    state.LoggedIn = true;
    return;
  }

  const PlayerRecord& record = lookup.record;
  // Entry keeps the record as read; Cash and RacesToday are the working copies that PlayerSave
  // writes back.
  state.Entry = record;
  state.Slot = slot;
  state.Cash = record.Cash;
  state.RacesToday = record.RacesToday;

  // Any change of the date, forwards or backwards, is a new day.
  if (record.Date != today) {
    // The sum is made in 64 bits, so a balance near the 32-bit top, such as 2,147,483,000 plus
    // 1000, cannot overflow before Clamp32 sees it.
    state.Cash = Clamp32(static_cast<std::int64_t>(state.Cash) + kDailyAllowance);
    state.RacesToday = 0;
    ShowPaydayScreen(game);
    state.Found = true;
    state.LoggedIn = true;
    return;
  }

  // The test is strict: with a limit of 3, a stored count of 3 still gets in and 4 is turned away.
  // The count reaches 4 when CountRace refuses a race.
  if (state.DailyRaceLimit < record.RacesToday) {
    door::Door& door = game.door;
    door::PressEnter(door); // over the title screen, which is still up
    door::ClearScreen(door, 0);
    door::Show(
        door, "You have played the total number of games for today!",
        {.fg = 9, .bg = 0, .row = 10, .col = 1, .newline = true, .centre = true, .codes = true});
    door::Show(
        door, "Try back another day!",
        {.fg = 14, .bg = 0, .row = 12, .col = 1, .newline = true, .centre = true, .codes = true});
    door::PressEnter(door);
    LeaveGameTurnedAway(game);
    return;
  }
  state.Found = true;
  state.LoggedIn = true;
}

void ShowBrokeBanner(door::Door& door, int top_row) {
  door::Show(door, ascii::Repeat("▄"_cp437, 48), {.fg = 4, .bg = 0, .row = top_row, .col = 19});
  // The two { are colour codes and take no columns, so the visible text is 48 wide like the bars
  // above and below, columns 19 to 66.
  door::Show(door, "█ {Sorry, You are broke! Try again another day!{ █"_cp437,
             {.fg = 4, .bg = 1, .row = top_row + 1, .col = 19, .codes = true});
  door::Show(door, ascii::Repeat("▀"_cp437, 48), {.fg = 4, .bg = 0, .row = top_row + 2, .col = 19});
}

bool RaceEntryCheck(Game& game) {
  // A count equal to the limit passes here, and CountRace refuses the race that follows. The limit
  // is tested before the cash, so a broke caller over the limit sees the closed screen.
  if (game.state.DailyRaceLimit < game.state.RacesToday) {
    ShowClosedForToday(game);
    return false;
  }
  if (game.state.Cash <= 0) {
    ShowBrokeScreen(game);
    return false;
  }
  return true;
}

bool CountRace(Game& game) {
  GameState& state = game.state;
  // Stopping at the top keeps the count within the file's field when it is saved.
  if (state.RacesToday < kRacesTodayMax) {
    ++state.RacesToday;
  }
  // The count stays raised when refused, so that the next log-in today turns the caller away.
  if (state.DailyRaceLimit < state.RacesToday) {
    ShowClosedForToday(game);
    return false;
  }
  return true;
}

void PlayerSave(Game& game) {
  GameState& state = game.state;
  state.Entry = PlayerRecord{NameKey(game.session().drop.UserName), state.Cash,
                             TodayText(game.door.clock), state.RacesToday};
  // Keeping the returned slot makes a later save rewrite the record just added instead of adding a
  // second one.
  state.Slot = SavePlayerRecord(game.door.files, state.Slot, state.Entry);
  game.session().visit.CashAfter = state.Cash;
}

} // namespace game
