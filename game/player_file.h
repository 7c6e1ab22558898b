// RACELOT.USR, the player file: headerless, fixed 46-byte records numbered from 1, one per
// player in order of first save. Bytes after the last whole record are ignored.
//
//   offset  size  field
//        0    30  name, upper case, blank-padded (longer names cut)
//       30     4  cash on hand, signed 32-bit little-endian
//       34    10  date of the last save, MM-DD-YYYY
//       44     2  races today, signed 16-bit little-endian
//
// The codec is pure; the file functions go through the door's file layer and hold the file's lock
// for every read-modify-write, since several nodes share the file.
#pragma once

#include "game/game_state.h"
#include "platform/files/files.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

inline constexpr std::string_view kPlayerFileName = "RACELOT.USR";
inline constexpr std::size_t kPlayerRecordSize = 46;
using PlayerRecordBytes = std::array<char, kPlayerRecordSize>;

PlayerRecordBytes EncodePlayerRecord(const PlayerRecord& record);
// `bytes` holds at least one whole record; the first is decoded.
PlayerRecord DecodePlayerRecord(std::string_view bytes);

// The record number (from 1) of the first whole record whose name field equals the 30-character
// name key, or 0 when none does.
int FindPlayer(std::string_view file_bytes, std::string_view name_key);

// Where a caller stands in the player file: the record number (from 1; 0 when the name is not
// there), the record itself when found, and how many whole records the file holds.
struct PlayerLookup {
  int slot = 0;
  PlayerRecord record;
  int records = 0;
};

// Looks the caller's 30-character name key up in the player file under its lock, reading it in
// chunks of whole records so that a file of many thousands of players costs little memory. A
// missing file is created empty; a file shorter than one record holds no player (its bytes are
// overwritten by the first save).
PlayerLookup LookUpPlayer(platform::FileSystem& files, std::string_view name_key);

// Writes the record into record `slot`, or, with no slot (0), looks for the name once more under
// the lock (another node may have saved the same caller meanwhile) and otherwise writes it after
// the last whole record. Returns the slot written.
int SavePlayerRecord(platform::FileSystem& files, int slot, const PlayerRecord& record);

} // namespace game
