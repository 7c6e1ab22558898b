// The league state file and the merge rule.
#include "league/state.h"

#include "platform/runtime_error.h"
#include "platform/text/number_scan.h"

namespace league {

namespace {

// ReadState compares the whole first line with this, the format's number included, so a file with
// any other number is refused as damaged.
constexpr std::string_view kHeader = "RACELOT LEAGUE STATE 1";

// Never returns, and the callers rely on that: Number reads its value straight after the check
// that may end here.
[[noreturn]] void Damaged(int line, const std::string& what) {
  throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                               std::string(kStateFile) + " line " + std::to_string(line) +
                                   " is damaged: " + what);
}

// Reads into 64 bits and then checks the range, so that 4294967296 is refused. Cast to 32 bits
// unchecked, it would become 0.
std::uint64_t Number(std::string_view word, int line) {
  const std::optional<std::uint64_t> value = ascii::StrictNumber<std::uint64_t>(word);
  if (!value || *value > 0xFFFFFFFFu) {
    Damaged(line, "not a number");
  }
  return *value;
}

// Splits at blanks; several in a row give no empty words, as a blank at position 0 is only
// skipped. The words are views into `line` and last no longer than its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto blank = line.find(' ');
    if (blank != 0) {
      words.push_back(line.substr(0, blank));
    }
    // The test for npos is needed: npos + 1 wraps to 0, so substr would return the same line again
    // and the loop would not end.
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  return words;
}

} // namespace

// `packet` and `bytes` must be the same packet, because WriteState saves only the bytes and
// ReadState parses the fields from them again.
bool Merge(LeagueState& state, const Packet& packet, std::string_view bytes) {
  const auto held = state.newest.find(packet.origin);
  // With sequence 5 held, a 4 or another 5 is turned away and a 6 replaces it.
  if (held != state.newest.end() && held->second.packet.sequence >= packet.sequence) {
    return false;
  }
  state.newest[packet.origin] = {packet, std::string(bytes)};
  return true;
}

std::string WriteState(const LeagueState& state) {
  std::string text = std::string(kHeader) + "\n";
  text += "sequence " + std::to_string(state.sequence) + "\n";
  for (const auto& [origin, stored] : state.newest) {
    // EncodeKey serves here for a whole packet. Base64 has no blanks or line ends, so the line
    // stays the two words ReadState expects.
    text += "packet " + EncodeKey(stored.bytes) + "\n";
  }
  for (const auto& [link, origins] : state.sent) {
    // A link with no origins yet writes no line and is therefore absent after the next read.
    for (const auto& [origin, sequence] : origins) {
      text += "sent " + std::to_string(link) + " " + std::to_string(origin) + " " +
              std::to_string(sequence) + "\n";
    }
  }
  return text;
}

LeagueState ReadState(std::string_view text, int league) {
  LeagueState state;
  if (text.empty()) {
    return state;
  }
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank lines are counted too, so the number in an error is the line's place in the file.
    ++line_number;
    if (line_number == 1) {
      if (line != kHeader) {
        Damaged(1, "not a league state file");
      }
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) {
      continue;
    }
    if (words[0] == "sequence" && words.size() == 2) {
      state.sequence = static_cast<std::uint32_t>(Number(words[1], line_number));
    } else if (words[0] == "packet" && words.size() == 2) {
      const std::optional<std::string> packet_bytes = DecodeBase64(words[1]);
      const std::optional<Packet> packet =
          packet_bytes ? ParsePacket(*packet_bytes) : std::optional<Packet>();
      if (!packet_bytes || !packet) {
        Damaged(line_number, "not a packet");
      }
      // Only the packet lines are filtered by league: the sequence and the sent lines are kept
      // whatever the league. Should an origin appear twice, the later line wins, without the
      // comparison Merge makes.
      if (packet->league == league) {
        state.newest[packet->origin] = {*packet, *packet_bytes};
      }
    } else if (words[0] == "sent" && words.size() == 4) {
      state.sent[static_cast<int>(Number(words[1], line_number))]
                [static_cast<int>(Number(words[2], line_number))] =
          static_cast<std::uint32_t>(Number(words[3], line_number));
    } else {
      // A known first word with the wrong number of words ends here as well, such as "sent 2 1".
      Damaged(line_number, "unknown line");
    }
  }
  return state;
}

} // namespace league
