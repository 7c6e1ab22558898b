// A league packet from another board's inbound, fed any bytes. The first byte picks the mode:
//  - even: the bytes are checked as they came. A packet that parses writes back to the same
//    fields, fits the size limit, and is never good without this roster's signature;
//  - odd: a good packet signed by a roster member is changed at the positions and by the values
//    that follow; any change at all is refused, and what is refused never parses as good.
#include "fuzz/fuzz_support.h"
#include "league/packet.h"

namespace {

struct Roster {
  league::KeyPair key = league::MakeKeyPair();
  league::LeagueConfig config;
  Roster() {
    config.league = 7;
    config.board = 1;
    config.members.push_back({1, {2, 250, 1, 0}, league::EncodeKey(key.public_key), "One"});
  }
};

const Roster& TheRoster() {
  static const Roster roster;
  return roster;
}

constexpr std::int64_t kNow = 1'800'000'000;

league::Packet SamplePacket() {
  league::Packet packet{7, 1, 12, kNow, {}};
  for (std::size_t i = 0; i < packet.entries.size(); ++i) {
    packet.entries[i] = {1000 - static_cast<std::int32_t>(i), "Player " + std::to_string(i)};
  }
  return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Roster& roster = TheRoster();
  fuzz::Input input(data, size);
  if (input.Byte() % 2 == 0) {
    const std::string bytes(input.Rest());
    const league::CheckedPacket checked = league::CheckPacket(bytes, roster.config, kNow);
    if (const std::optional<league::Packet> packet = league::ParsePacket(bytes)) {
      // Written again (signed by this roster's member), the same fields come back.
      const std::string again = league::WritePacket(*packet, roster.key.secret_key);
      FUZZ_CHECK(again.size() <= league::kMaxPacketSize);
      FUZZ_CHECK(league::ParsePacket(again) == packet);
      FUZZ_CHECK(again.size() == bytes.size());
    }
    if (checked.verdict == league::Verdict::kGood) {
      FUZZ_CHECK(league::ParsePacket(bytes) == checked.packet);
      FUZZ_CHECK(checked.packet.origin == 1 && checked.packet.league == 7);
    }
    return 0;
  }

  const std::string good = league::WritePacket(SamplePacket(), roster.key.secret_key);
  std::string changed = good;
  std::string_view edits = input.Rest();
  while (edits.size() >= 3) {
    const std::size_t at =
        (static_cast<unsigned char>(edits[0]) | static_cast<unsigned char>(edits[1]) << 8) %
        (changed.size() + 1);
    if (at == changed.size()) {
      changed += edits[2]; // a byte more
    } else {
      changed[at] = edits[2];
    }
    edits.remove_prefix(3);
  }
  const league::Verdict verdict = league::CheckPacket(changed, roster.config, kNow).verdict;
  FUZZ_CHECK((verdict == league::Verdict::kGood) == (changed == good));
  return 0;
}
