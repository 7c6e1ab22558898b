// The league state, LEAGUE/STATE.DAT in the door's folder: this board's last sequence number,
// the newest accepted packet of every board (its signed bytes, so that it can be passed on
// unchanged), and for each link the newest sequence of each board already attached for it.
//
// A text file: a first line "RACELOT LEAGUE STATE 1", then "sequence N", one "packet BASE64"
// line a board and one "sent LINK ORIGIN SEQUENCE" line for each board attached for a link. It
// is replaced whole, atomically, under its lock.
#pragma once

#include "league/packet.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace league {

inline constexpr std::string_view kLeagueFolder = "LEAGUE";
inline constexpr std::string_view kStateFile = "LEAGUE/STATE.DAT";
inline constexpr std::string_view kBadFolder = "LEAGUE/BAD";
inline constexpr std::string_view kOutFolder = "LEAGUE/OUT";

struct StoredPacket {
  Packet packet;
  std::string bytes;
  bool operator==(const StoredPacket&) const = default;
};

struct LeagueState {
  std::uint32_t sequence = 0;                       // the last one this board used
  std::map<int, StoredPacket> newest;               // by origin board
  std::map<int, std::map<int, std::uint32_t>> sent; // link -> origin -> sequence attached
  bool operator==(const LeagueState&) const = default;
};

// Keeps the packet when it is newer than the one held for its origin: true then. An older or
// equal sequence changes nothing, so packets may arrive in any order, late or twice.
bool Merge(LeagueState& state, const Packet& packet, std::string_view bytes);

std::string WriteState(const LeagueState& state);
// The state of the file's text (empty text: a new league state). Packets of another league than
// `league` are left out (the board moved to another league). A damaged file is run-time error 62.
LeagueState ReadState(std::string_view text, int league);

} // namespace league
