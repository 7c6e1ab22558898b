// A league of test boards: each board's key pair and a roster naming them all, and packets of
// made-up top tens signed by any of them.
#pragma once

#include "league/config.h"
#include "league/packet.h"

#include <map>
#include <string>

namespace league::testing {

inline constexpr int kLeague = 7;
inline constexpr std::int64_t kNow = 1'800'000'000; // seconds since 1970 UTC

struct TestLeague {
  std::map<int, KeyPair> keys;
  LeagueConfig config;

  // Boards 1 to `boards` on net 250, this one board 1, linked to `links`.
  explicit TestLeague(int boards = 3, std::vector<int> links = {2}) {
    config.league = kLeague;
    config.board = 1;
    config.name = "Board 1";
    config.address = FtnAddress{2, 250, 1, 0};
    config.inbound = "IN";
    config.outbound = "OUT";
    config.secret = "LEAGUE.KEY";
    config.links = std::move(links);
    for (int board = 1; board <= boards; ++board) {
      keys[board] = MakeKeyPair();
      config.members.push_back({board, FtnAddress{2, 250, board, 0},
                                EncodeKey(keys[board].public_key),
                                "Board " + std::to_string(board)});
    }
  }

  // Board `origin`'s packet: its players "P<origin>-<place>" with scores from `top` down by 10.
  static Packet Standings(int origin, std::uint32_t sequence, std::int32_t top = 1000) {
    Packet packet{kLeague, origin, sequence, kNow - 60, {}};
    for (std::size_t place = 0; place < packet.entries.size(); ++place) {
      packet.entries[place] = {top - static_cast<std::int32_t>(place) * 10,
                               "P" + std::to_string(origin) + "-" + std::to_string(place + 1)};
    }
    return packet;
  }

  std::string Signed(const Packet& packet) const {
    return WritePacket(packet, keys.at(packet.origin).secret_key);
  }
};

} // namespace league::testing
