// League packets: the bytes written are the bytes read, and every packet that must not change
// the standings is refused for its own reason.
#include "league/packet_internal.h"

#include "league/config_internal.h"
#include "league/league_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace league {
namespace {

using testing::kNow;
using testing::TestLeague;

// The packet goes through the writer, the signature and every check, and is then compared whole.
// The sequence 4,000,000,000 lies above the signed 32-bit limit of 2,147,483,647, so it comes back
// right only if it is held unsigned throughout.
TEST(LeaguePacket, RoundTripKeepsEveryFieldAndFitsTheLimit) {
  const TestLeague league;
  Packet packet = TestLeague::Standings(2, 4'000'000'000u, -5);
  packet.entries[0].name = std::string("Jos\x82 O'Neil, Jr.", 16); // CP437 and a comma
  packet.entries[9].name = std::string(300, 'L');                  // cut at 255 bytes
  const std::string bytes = league.Signed(packet);
  EXPECT_LE(bytes.size(), kMaxPacketSize);

  const CheckedPacket checked = CheckPacket(bytes, league.config, kNow);
  ASSERT_EQ(checked.verdict, Verdict::kGood);
  // The writer cuts the last name from 300 bytes to 255, the most its one length byte can tell, so
  // the expected packet has to be cut the same way before the two are compared.
  Packet expected = packet;
  expected.entries[9].name.resize(kMaxNameBytes);
  EXPECT_EQ(checked.packet, expected);
  EXPECT_EQ(checked.packet.entries[1].score, -15);
}

TEST(LeaguePacket, RefusesEveryPacketThatMustNotCount) {
  const TestLeague league;
  const std::string good = league.Signed(TestLeague::Standings(2, 5));
  // Flips the lowest bit of one byte in a fresh copy, so the length stays the same and `good`
  // stays whole for the other cases. The offsets below follow the packet's layout: version at 4,
  // sequence from 9, entry count at 21, first score from 22, its name's length at 26 and the name
  // from 27.
  const auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  // Board 3 signs a packet that claims to come from board 2.
  const std::string forged = WritePacket(TestLeague::Standings(2, 6), league.keys.at(3).secret_key);
  Packet other_league = TestLeague::Standings(2, 5);
  other_league.league = 8;
  // Signed with a fresh key of its own, so that the origin's absence from the roster is the reason
  // for its refusal.
  Packet stranger = TestLeague::Standings(9, 5);
  const KeyPair stranger_key = MakeKeyPair();
  Packet future = TestLeague::Standings(2, 5);
  // The allowance is 86,400 seconds and its end is included: one second more is refused here,
  // while `soon`, exactly at the limit, is accepted.
  future.made = kNow + kFutureAllowance + 1;
  Packet soon = future;
  soon.made = kNow + kFutureAllowance;

  // Several cases break more than one rule, so the expected verdicts also fix the order of the
  // checks. A flipped magic byte spoils the signature too but must be reported as bad magic, and
  // an oversize packet is refused for its size although a good packet stands at its front.
  const struct {
    const char* what;
    std::string bytes;
    Verdict verdict;
  } cases[] = {
      {"good", good, Verdict::kGood},
      {"magic flipped", flipped(0), Verdict::kBadMagic},
      {"version flipped", flipped(4), Verdict::kBadVersion},
      {"sequence flipped", flipped(9), Verdict::kBadSignature},
      {"score flipped", flipped(23), Verdict::kBadSignature},
      {"name flipped", flipped(28), Verdict::kBadSignature},
      {"signature flipped", flipped(good.size() - 1), Verdict::kBadSignature},
      {"entry count flipped", flipped(21), Verdict::kMalformed},
      {"cut short", good.substr(0, good.size() - 1), Verdict::kMalformed},
      {"a byte more", good + "x", Verdict::kMalformed},
      {"empty", "", Verdict::kBadMagic},
      {"another board's key", forged, Verdict::kBadSignature},
      {"another league", league.Signed(other_league), Verdict::kOtherLeague},
      {"origin not on the roster", WritePacket(stranger, stranger_key.secret_key),
       Verdict::kNotOnRoster},
      {"oversize", good + std::string(kMaxPacketSize, '\0'), Verdict::kOversize},
      {"far in the future", league.Signed(future), Verdict::kFromTheFuture},
      {"a clock a day fast", league.Signed(soon), Verdict::kGood},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckPacket(c.bytes, league.config, kNow).verdict, c.verdict) << c.what;
  }
}

TEST(LeaguePacket, FileNamesAreDosNamesUniquePerOriginAndSequence) {
  EXPECT_EQ(PacketFileName(48, 35), "01C0000Z.RLP");
  EXPECT_EQ(PacketFileName(kMaxBoard, kMaxSequence), "ZZZZZZZZ.RLP");
  std::set<std::string> names;
  // The powers of 36 are where a further letter comes into use: 36 is "010" as an origin and 1296
  // is "100". A lost carry would make two names equal, and the set would then hold fewer than 4 x
  // 5 = 20.
  for (const int origin : {1, 2, 36, 1296}) {
    for (const std::uint32_t sequence : {1u, 2u, 36u, 1296u, 46656u}) {
      const std::string name = PacketFileName(origin, sequence);
      EXPECT_TRUE(IsPacketFileName(name)) << name;
      names.insert(name);
    }
  }
  EXPECT_EQ(names.size(), 20u);
  for (const char* name : {"01c0000z.rlp", "0010000A.RLP"}) {
    EXPECT_TRUE(IsPacketFileName(name)) << name;
  }
  // In turn: another extension, a stem of seven characters, a character that is no base-36 digit,
  // and a stem of nine.
  for (const char* name : {"0010000A.PKT", "001000A.RLP", "0010000_.RLP", "0010000AB.RLP"}) {
    EXPECT_FALSE(IsPacketFileName(name)) << name;
  }
}

TEST(LeaguePacket, KeysAsTextComeBackAndRefuseDamage) {
  const KeyPair pair = MakeKeyPair();
  const std::string text = EncodeKey(pair.public_key);
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(DecodeKey(text, 32), pair.public_key);
  EXPECT_EQ(PublicKeyOf(pair.secret_key), pair.public_key);
  // Without its first character the text has 43, which is no whole number of base64 groups of
  // four. The next case adds a group after the padding that ends a 32-byte key.
  EXPECT_FALSE(DecodeKey(text.substr(1), 32));
  EXPECT_FALSE(DecodeKey(text + "AAAA", 32));
  EXPECT_FALSE(DecodeKey("not base64 at all!", 32));
}

} // namespace
} // namespace league
