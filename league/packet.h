// A league packet: one board's top ten at one moment, signed by that board (Ed25519). The format
// is described in docs/league-packets.md; in short, little-endian:
//
//   "RLGP", version 1, league (16 bits), origin board (16), sequence (32), time made (64, seconds
//   since 1970 UTC), entry count (8, always 10), ten entries of score (32, signed), name length
//   (8) and the name's bytes (CP437, as the score file holds it), then the origin's 64-byte
//   signature over every byte before it. At most 4 KiB.
//
// Its file name is DOS 8.3 and unique per origin and sequence: the origin in three base-36
// letters, the sequence in five, and ".RLP" ("01C0000Z.RLP": board 48, sequence 35).
#pragma once

#include "door/bulletins/top_ten.h"
#include "league/config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace league {

inline constexpr std::size_t kMaxPacketSize = 4096;
inline constexpr std::uint8_t kPacketVersion = 1;
inline constexpr std::size_t kSignatureSize = 64;
// The highest sequence the five base-36 letters of a file name hold.
inline constexpr std::uint32_t kMaxSequence = 36u * 36 * 36 * 36 * 36 - 1;
// A board's next sequence: one more than its last, and never below the minutes since 2026 began,
// so that a board whose league state was lost starts again above every packet it made before
// (when it sent no more than one a minute on average).
std::uint32_t NextSequence(std::uint32_t last, std::int64_t now);

struct Packet {
  int league = 0;
  int origin = 0;
  std::uint32_t sequence = 0;
  std::int64_t made = 0; // seconds since 1970 UTC
  door::TopTen entries;
  bool operator==(const Packet&) const = default;
};

// A board's signing key pair, each as its raw bytes.
struct KeyPair {
  std::string public_key; // 32 bytes
  std::string secret_key; // 64 bytes
};
KeyPair MakeKeyPair();
// Keys as text: the public key as keygen prints it for the roster (base64, 44 characters), the
// secret key file's one line.
std::string EncodeKey(std::string_view raw);
std::optional<std::string> DecodeKey(std::string_view text, std::size_t raw_size);
// Base64 text of any length (the state file's packets); nothing when it is not base64.
std::optional<std::string> DecodeBase64(std::string_view text);
// The public half of a secret key.
std::string PublicKeyOf(std::string_view secret_key);

// The packet's bytes, signed with the origin's secret key.
std::string WritePacket(const Packet& packet, std::string_view secret_key);

// The fields of a packet's bytes, without any check of who signed it; nothing when the bytes are
// not a packet of this version (bad magic, version or layout).
std::optional<Packet> ParsePacket(std::string_view bytes);

enum class Verdict {
  kGood,
  kOversize,
  kBadMagic,
  kBadVersion,
  kMalformed,
  kOtherLeague,
  kNotOnRoster,
  kBadSignature,
  kFromTheFuture,
};
// A short reason for the log: "bad signature".
std::string_view VerdictText(Verdict verdict);

struct CheckedPacket {
  Verdict verdict = Verdict::kMalformed;
  Packet packet; // filled when the verdict is kGood
};
// Every check a packet from the inbound must pass before it is merged: size, magic, version,
// layout, league, an origin on the roster, the origin's own signature, a time not far ahead of
// `now` (seconds since 1970 UTC).
CheckedPacket CheckPacket(std::string_view bytes, const LeagueConfig& config, std::int64_t now);

std::string PacketFileName(int origin, std::uint32_t sequence);
// True for a name PacketFileName can give (letter case ignored, as the mailer may change it).
bool IsPacketFileName(std::string_view name);

} // namespace league
