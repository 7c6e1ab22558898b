// The league's configuration file RACELOT.LGE: strict, every error named with its line.
#include "league/config.h"
#include "league/config_internal.h"

#include "platform/runtime_error.h"
#include "platform/text/ascii.h"
#include "platform/text/number_scan.h"

#include <algorithm>
#include <functional>

namespace league {

namespace {

// Turns the lines of the configuration file into a LeagueConfig and a list of errors, going on
// after a wrong line so that one run reports them all. LoadLeagueConfig reads the file and hands
// its lines to ParseLeagueConfig, which cuts off comments, splits at the equals sign and stores
// each value by its key. Member lines go to the roster at once, while link lines are kept with
// their numbers until the end. CheckComplete then tests what depends on the whole file, unless
// only the secret key is wanted. Numbers pass through one range check, which gives nothing for
// text that is no number or lies outside the limits.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  const std::optional<int> value = ascii::StrictNumber<int>(ascii::Trim(text, ascii::kSpaceAndTab));
  if (!value || *value < low || *value > high) {
    return std::nullopt;
  }
  return value;
}

// The comma-separated fields of a member line: the first three, and the name as all the rest.
std::vector<std::string> MemberFields(std::string_view value) {
  std::vector<std::string> fields;
  // Only three commas split the line, so later ones stay in the name: "2, 2:250/2.5, KEY2,
  // Hoofbeats, Home of Fast Horses" ends in the field "Hoofbeats, Home of Fast Horses".
  for (int i = 0; i < 3; ++i) {
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) {
      // With too few commas there are fewer than four fields, which is how ReadMember notices the
      // short line.
      break;
    }
    fields.push_back(ascii::Trim(value.substr(0, comma), ascii::kSpaceAndTab));
    value.remove_prefix(comma + 1);
  }
  fields.push_back(ascii::Trim(value, ascii::kSpaceAndTab));
  return fields;
}

} // namespace

// Cuts the text at its colon, slash and optional dot: "2:250/2.5" becomes zone 2, net 250, node 2
// and point 5. One bad part makes the whole address nothing.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const std::string address = ascii::Trim(text, ascii::kSpaceAndTab);
  const auto colon = address.find(':');
  const auto slash = address.find('/');
  // The colon must come first, because the length of the net part, slash - colon - 1, is unsigned
  // and would wrap round otherwise.
  if (colon == std::string::npos || slash == std::string::npos || slash < colon) {
    return std::nullopt;
  }
  // Searched from the slash on, so a dot in the zone or net is not taken for the start of a point.
  const auto dot = address.find('.', slash);
  const std::string_view view = address;
  // A zone starts at 1, while net, node and point may be 0.
  const auto zone = ParseNumber(view.substr(0, colon), 1, 32767);
  const auto net = ParseNumber(view.substr(colon + 1, slash - colon - 1), 0, 32767);
  const auto node = ParseNumber(
      view.substr(slash + 1, dot == std::string::npos ? std::string::npos : dot - slash - 1), 0,
      32767);
  // No dot means point 0, the same address as one written with ".0".
  const auto point = dot == std::string::npos ? std::optional<int>(0)
                                              : ParseNumber(view.substr(dot + 1), 0, 32767);
  if (!zone || !net || !node || !point) {
    return std::nullopt;
  }
  return FtnAddress{*zone, *net, *node, *point};
}

// The reverse of ParseFtnAddress, except that a point of 0 is dropped: "2:250/1.0" comes back as
// "2:250/1".
std::string FormatFtnAddress(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) {
    text += "." + std::to_string(address.point);
  }
  return text;
}

// Gives nullptr for a number not on the roster. The pointer leads into members, so it holds only
// as long as that list is neither changed nor destroyed.
const Member* LeagueConfig::FindMember(int board_number) const {
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const Member& m) { return m.board == board_number; });
  return found == members.end() ? nullptr : &*found;
}

namespace {

using Failure = std::function<void(int line, std::string message)>;

// "NUMBER, ADDRESS, PUBLIC_KEY, NAME" into the roster.
void ReadMember(std::string_view value, int line, LeagueConfig& config, const Failure& fail) {
  const std::vector<std::string> fields = MemberFields(value);
  // An empty name is refused here together with a missing one, so "4, 2:250/4, KEY" and "4,
  // 2:250/4, KEY," get the same message.
  if (fields.size() != 4 || fields[3].empty()) {
    fail(line, "\"member\" must be NUMBER, ADDRESS, PUBLIC_KEY, NAME");
    return;
  }
  const auto board = ParseNumber(fields[0], 1, kMaxBoard);
  const auto address = ParseFtnAddress(fields[1]);
  // A chain, so a member line reports only its first fault and enters the roster only when it has
  // none.
  if (!board) {
    fail(line, "member number must be from 1 to " + std::to_string(kMaxBoard));
  } else if (!address) {
    fail(line, "member address must be an FTN address zone:net/node[.point]");
  } else if (fields[2].empty()) {
    fail(line, "member has no public key");
  } else if (config.FindMember(*board) != nullptr) {
    fail(line, "member " + std::to_string(*board) + " is listed twice");
  } else {
    config.members.push_back({*board, *address, fields[2], fields[3]});
  }
}

// What a complete file needs once every line is read: links that are other members, each key
// that has no default, this board on the roster.
void CheckComplete(LeagueConfig& config, const std::vector<std::string>& seen,
                   const std::vector<std::pair<int, int>>& link_lines, const Failure& fail) {
  // Checked only now, so a link line may stand above the member line it names. Links that pass are
  // sure to be on the roster, which lets the league's runs use FindMember on them without a test
  // for nullptr.
  for (const auto& [board, line] : link_lines) {
    if (config.FindMember(board) == nullptr) {
      fail(line, "link " + std::to_string(board) + " is not a member of the league");
    } else if (board == config.board) {
      fail(line, "link " + std::to_string(board) + " is this board itself");
    } else if (std::find(config.links.begin(), config.links.end(), board) != config.links.end()) {
      fail(line, "link " + std::to_string(board) + " is given twice");
    } else {
      config.links.push_back(board);
    }
  }
  // Looks for the line and not for a valid value: a key with a wrong value already has an error of
  // its own and gets no second one.
  for (const char* key : {"league", "board", "address", "inbound", "outbound", "secret"}) {
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
      fail(0, std::string("no \"") + key + "\" line");
    }
  }
  // Board 0 means the number was missing or wrong, which is reported elsewhere, so the roster is
  // not searched for it.
  const Member* self = config.board != 0 ? config.FindMember(config.board) : nullptr;
  if (config.board != 0 && self == nullptr) {
    fail(0, "this board (" + std::to_string(config.board) + ") has no member line");
  }
  // Without a name line the board goes by its name on the roster.
  if (config.name.empty() && self != nullptr) {
    config.name = self->name;
  }
}

} // namespace

// The configuration is filled as far as the lines allow even when there are errors, so a caller
// must look at ok() before using it.
ConfigResult ParseLeagueConfig(const std::vector<std::string>& lines, ConfigNeed need) {
  ConfigResult result;
  LeagueConfig& config = result.config;
  std::vector<std::string> seen;
  std::vector<std::pair<int, int>> link_lines; // board, line
  const auto fail = [&](int line, std::string message) {
    result.errors.push_back({line, std::move(message)});
  };

  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int line = static_cast<int>(index) + 1;
    std::string_view text = lines[index];
    // The comment goes before anything else is looked at, so no value can contain a semicolon:
    // "BOARD=1 ; this board" leaves the value 1.
    if (const auto comment = text.find(';'); comment != std::string_view::npos) {
      text = text.substr(0, comment);
    }
    if (ascii::Trim(text, ascii::kSpaceAndTab).empty()) {
      continue;
    }
    // The first equals sign divides the line, and further ones belong to the value.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
      fail(line, "expected key = value");
      continue;
    }
    const std::string key = ascii::Lower(ascii::Trim(text.substr(0, equals), ascii::kSpaceAndTab));
    const std::string value = ascii::Trim(text.substr(equals + 1), ascii::kSpaceAndTab);
    const bool repeatable = key == "member" || key == "link";
    if (!repeatable) {
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        fail(line, "\"" + key + "\" is given twice");
        // The value given first is kept.
        continue;
      }
      // Noted before the value is looked at, so "inbound =" is reported as having no value but not
      // also as a missing line.
      seen.push_back(key);
    }
    if (value.empty()) {
      fail(line, "\"" + key + "\" has no value");
      continue;
    }
    if (key == "league" || key == "board") {
      const int high = key == "league" ? 65535 : kMaxBoard;
      const auto number = ParseNumber(value, 1, high);
      // On an error the field keeps its 0, which CheckComplete reads as no board given.
      if (!number) {
        fail(line, "\"" + key + "\" must be a number from 1 to " + std::to_string(high));
      } else {
        (key == "league" ? config.league : config.board) = *number;
      }
    } else if (key == "address") {
      config.address = ParseFtnAddress(value);
      if (!config.address) {
        fail(line, "\"address\" must be an FTN address zone:net/node or zone:net/node.point");
      }
    } else if (key == "name") {
      config.name = value;
    } else if (key == "inbound") {
      config.inbound = value;
    } else if (key == "outbound") {
      config.outbound = value;
    } else if (key == "secret") {
      config.secret = value;
    } else if (key == "bulletin") {
      config.bulletin = value;
    } else if (key == "member") {
      ReadMember(value, line, config, fail);
    } else if (key == "link") {
      const auto board = ParseNumber(value, 1, kMaxBoard);
      if (!board) {
        fail(line, "\"link\" must be a member's number");
      } else {
        // The line number is kept too, since a bad link is found only after the last line and must
        // still be named by its place.
        link_lines.emplace_back(*board, line);
      }
    } else {
      fail(line, "unknown key \"" + key + "\"");
    }
  }

  // The other keys may be missing here, but lines that were wrong in themselves have already added
  // their errors and still count.
  if (need == ConfigNeed::kSecretOnly) {
    if (config.secret.empty()) {
      fail(0, "no \"secret\" line: the signing key's file is not named");
    }
    return result;
  }
  CheckComplete(config, seen, link_lines, fail);
  return result;
}

std::string DescribeConfigError(const ConfigError& error) {
  std::string text(kConfigFile);
  if (error.line > 0) {
    text += " line " + std::to_string(error.line);
  }
  return text + ": " + error.message;
}

// Tells two cases apart: nothing when the file does not exist, and a result with errors when it
// exists but is unusable.
std::optional<ConfigResult> LoadLeagueConfig(platform::FileSystem& files, ConfigNeed need) {
  if (!files.Exists(kConfigFile)) {
    return std::nullopt;
  }
  try {
    return ParseLeagueConfig(files.ReadLines(kConfigFile), need);
  } catch (const platform::RuntimeError& error) {
    ConfigResult result;
    result.errors.push_back({0, platform::InPlainWords(error.what())});
    return result;
  }
}

} // namespace league
