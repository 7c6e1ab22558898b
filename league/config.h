// The league's configuration, RACELOT.LGE in the door's folder: one "key = value" a line, ";"
// starts a comment, keys in any case.
//
//   league   = 7                      ; the league's number
//   board    = 1                      ; this board's number on the roster
//   name     = The Paddock BBS        ; this board's name
//   address  = 2:250/1                ; this board's FTN address (zone:net/node[.point])
//   inbound  = /var/spool/ftn/inbound ; the mailer's inbound folder
//   outbound = /var/spool/ftn/outbound; the BSO outbound folder of this board's zone
//   secret   = LEAGUE.KEY             ; the signing key, relative to the door folder or absolute
//   bulletin = LEAGUE.BLT             ; the league's plain bulletin (the colour one beside it)
//   member   = 1, 2:250/1, PUBLIC_KEY, The Paddock BBS
//   member   = 2, 2:250/2, PUBLIC_KEY, Hoofbeats
//   link     = 2                      ; a board this one exchanges mail with
//
// Every board of the league, this one included, has a member line; the name is the rest of the
// line after the third comma. Each error is reported with its line number.
#pragma once

#include "platform/files/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace league {

inline constexpr std::string_view kConfigFile = "RACELOT.LGE";
inline constexpr std::string_view kDefaultBulletin = "LEAGUE.BLT";

// An FTN address: zone:net/node, with a point when it is not 0.
struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  bool operator==(const FtnAddress&) const = default;
};
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
std::string FormatFtnAddress(const FtnAddress& address);

struct Member {
  int board = 0;
  FtnAddress address;
  std::string public_key; // as keygen prints it
  std::string name;
};

struct LeagueConfig {
  int league = 0;
  int board = 0;
  std::string name;
  std::optional<FtnAddress> address;
  std::string inbound;
  std::string outbound;
  std::string secret;
  std::string bulletin{kDefaultBulletin};
  std::vector<Member> members;
  std::vector<int> links;

  const Member* FindMember(int board_number) const;
};

struct ConfigError {
  int line = 0; // 0: the file as a whole
  std::string message;
};

// What a command needs of the file: keygen only the secret key's path, the others all of it.
enum class ConfigNeed { kSecretOnly, kComplete };

struct ConfigResult {
  LeagueConfig config;
  std::vector<ConfigError> errors;
  bool ok() const { return errors.empty(); }
};

// "RACELOT.LGE line 4: unknown key "colour"" (or without the line for the file as a whole).
std::string DescribeConfigError(const ConfigError& error);

// The configuration of the door folder the file system is rooted at; nothing when there is no
// RACELOT.LGE (no league), errors when it cannot be read or is wrong.
std::optional<ConfigResult> LoadLeagueConfig(platform::FileSystem& files, ConfigNeed need);

} // namespace league
