// RACELOT.DAT, the stable file: headerless, fixed 55-byte records numbered from 1, prepared
// outside the game; the game rewrites the records of the horses that run and the owner of a horse
// that is sold, and never adds or removes records. All four fields are blank-padded text:
//
//   offset  size  field
//        0    20  horse name
//       20    20  owner
//       40    10  last finish
//       50     5  wins, decimal text with one leading blank (" 12  ")
//
// The codec is pure; the file functions go through the door's file layer and hold the file's lock
// for every read and every read-modify-write, since several nodes share the file. A change is
// written as a whole new stable put in place in one step, so that a race's five runners are all
// recorded or none is, whenever the writer is killed.
#pragma once

#include "game/game_state.h"
#include "platform/files/files.h"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace game {

inline constexpr std::string_view kStableFileName = "RACELOT.DAT";
inline constexpr std::size_t kHorseRecordSize = 55;
using HorseRecordBytes = std::array<char, kHorseRecordSize>;

HorseRecordBytes EncodeHorseRecord(const HorseRecord& record);
// Every whole record of the file's bytes, record 1 first.
std::vector<HorseRecord> ParseStable(std::string_view bytes);

// The numeric value of a wins text: blanks ignored, 0 when there is no number.
int WinsValue(std::string_view wins);
// A wins count as stored: one leading blank, blank-padded to 5.
std::string WinsText(int wins);

// How many different names (exact, letter case counting) the stable holds.
int DistinctNames(const std::vector<HorseRecord>& horses);

// The whole stable, read under the file's lock. A missing file is run-time error 53; a file that is
// not empty but shorter than one record is damaged: run-time error 62. An empty file gives no
// horses.
std::vector<HorseRecord> ReadStable(platform::FileSystem& files);

// One read-modify-write of the stable: each record of `record_nos` (from 1) is read as it is on
// disk now and handed to `change` with its index in `record_nos`; when every call returns true,
// all the changed records reach the file in one step, else the file stays as it is. `change`
// may be called again for the same record (when another node changed the stable meanwhile).
// A record number beyond the file's whole records is run-time error 63. True when written.
bool UpdateHorses(platform::FileSystem& files, std::span<const int> record_nos,
                  const std::function<bool(std::size_t index, HorseRecord& record)>& change);

} // namespace game
