// The game record: daily race limit, colour setting at entry, track condition, menu items, the
// player's working state, the current race card, wager and result. One record lives for the whole
// run inside the game's context; every unit of the game reads and writes it.
//
// Also the two record types of the game's files, as plain values: PlayerRecord (one 46-byte
// record of RACELOT.USR) and HorseRecord (one 55-byte record of RACELOT.DAT). Their byte
// layouts are in game/player_file.h and game/stable_file.h. Texts are CP437 byte strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game {

// One player of RACELOT.USR.
struct PlayerRecord {
  std::string Name; // 30 characters: the caller's name in upper case, blank-padded
  std::int32_t Cash = 0;
  std::string Date;   // 10 characters: MM-DD-YYYY of the last save
  int RacesToday = 0; // 16-bit in the file
};

// One horse of RACELOT.DAT; all four fields are blank-padded text exactly as stored.
struct HorseRecord {
  std::string Name;       // 20
  std::string Owner;      // 20
  std::string LastFinish; // 10
  std::string Wins;       // 5: decimal text, " 12  "
};

// A runner of the current race: its record number in the stable file (from 1) and the record as
// read for the race card.
struct RaceEntry {
  int RecordNo = 0;
  HorseRecord Horse;
};

inline constexpr int kRunners = 5;
inline constexpr int kMenuItems = 6;

struct GameState {
  // Set at start-up.
  int DailyRaceLimit = 0;
  bool ColorAtEntry = false;  // ColorOn as the BBS handed it over; put back when leaving
  std::string TrackCondition; // " FAST!", " WET!" or "SLOPPY": drawn once per run
  std::array<std::string, kMenuItems> MenuItems; // P, B, V, I, A, Q in menu order

  // The player's working state.
  PlayerRecord Entry;    // the ledger entry in memory
  int Slot = 0;          // record number in RACELOT.USR (from 1); 0 = no entry yet
  bool Found = false;    // the caller's entry was found at log-in
  std::int32_t Cash = 0; // cash on hand, whole dollars
  int RacesToday = 0;    // races counted today
  bool LoggedIn = false; // the player's ledger entry is loaded: orderly ends save it

  // The race card of the current visit to the track and race.
  std::string Distance;                    // "1 Mile", "6 Furl" or "5 Furl": drawn once per visit
  std::array<RaceEntry, kRunners> Entries; // by program number 1..5 at index 0..4
  std::array<int, kRunners> Odds{};        // 1..9, shown 1/n

  // The wager.
  int ChosenHorse = 0; // program number 1..5
  std::int32_t Bet = 0;
  std::int32_t MaxBet = 0;

  // The race run.
  std::array<int, kRunners> Positions{}; // screen columns: 7 at the gate, 77 finished
  std::array<int, kRunners> Places{};    // finishing order: program numbers, 0 = empty
  int Finishers = 0;
  int StepCounter = 0;       // race steps modulo 3, for the race's pause
  bool RaceUnderWay = false; // from the start until the settlement: an end now loses the stake

  // The result.
  std::int32_t AmountWon = 0;
  std::string ResultText; // "LOSE" or "%*^WIN!^"
};

} // namespace game
