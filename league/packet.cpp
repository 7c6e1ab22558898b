// League packets: writing, reading and checking; signatures through libsodium.
#include "league/packet.h"
#include "league/packet_internal.h"

#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <sodium.h>

#include <algorithm>

namespace league {

namespace {

constexpr std::string_view kMagic = "RLGP";
constexpr std::string_view kExtension = ".RLP";
constexpr std::string_view kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kEntryCount = door::kTopTenEntries;

// sodium_init may be called any number of times and only a negative result is a failure, so each
// function that uses the library calls this first rather than rely on a start-up step.
void EnsureSodium() {
  if (sodium_init() < 0) {
    throw platform::RuntimeError(platform::error_code::kDeviceUnavailable, 0,
                                 "the signature library cannot start");
  }
}

// Writes the lowest byte first, so a score of 900 (0x384) in four bytes is 84 03 00 00. Bits above
// the given width are dropped without notice.
void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Reads the packet's fields in order; any read past the end marks it failed.
class Reader {
public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // Gives 0 when too few bytes are left, which looks the same as a stored 0; callers must ask
  // failed() before they trust what they have read. At most 8 bytes fit the result.
  std::uint64_t Number(int bytes) {
    if (!Has(static_cast<std::size_t>(bytes))) {
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + static_cast<std::size_t>(i)])}
               << (8 * i);
    }
    at_ += static_cast<std::size_t>(bytes);
    return value;
  }
  std::string Text(std::size_t length) {
    if (!Has(length)) {
      return {};
    }
    std::string text(bytes_.substr(at_, length));
    at_ += length;
    return text;
  }
  bool failed() const { return failed_; }
  std::size_t at() const { return at_; }

private:
  // Compares with what is left rather than adding to at_, so a large length cannot overflow; at_
  // moves only after a successful check and so stays within the bytes. Once failed, even a read
  // that would fit is refused.
  bool Has(std::size_t length) {
    if (bytes_.size() - at_ < length) {
      failed_ = true;
    }
    return !failed_;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// Fills the text from the right, padded with "0": 10 in five letters is "0000A". Digits that do
// not fit in `letters` are lost, so the caller must keep the value in range.
std::string Base36(std::uint64_t value, int letters) {
  std::string text(static_cast<std::size_t>(letters), '0');
  for (int i = letters - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kBase36[value % 36];
    value /= 36;
  }
  return text;
}

// Everything the signature covers, in the order ParsePacket reads it: 22 bytes of header, then for
// each entry 4 bytes of score, 1 of name length and the name. A change here needs the same change
// there.
std::string PacketBody(const Packet& packet) {
  std::string body(kMagic);
  body += static_cast<char>(kPacketVersion);
  PutLittleEndian(body, static_cast<std::uint64_t>(packet.league), 2);
  PutLittleEndian(body, static_cast<std::uint64_t>(packet.origin), 2);
  PutLittleEndian(body, packet.sequence, 4);
  PutLittleEndian(body, static_cast<std::uint64_t>(packet.made), 8);
  body += static_cast<char>(kEntryCount);
  for (const door::TopTenEntry& entry : packet.entries) {
    // The name's length is written as a single byte, so the name is cut before either is written
    // and the two agree.
    const std::string_view name = std::string_view(entry.name).substr(0, kMaxNameBytes);
    PutLittleEndian(body, static_cast<std::uint32_t>(entry.score), 4);
    body += static_cast<char>(name.size());
    body += name;
  }
  return body;
}

} // namespace

KeyPair MakeKeyPair() {
  EnsureSodium();
  KeyPair pair{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
               std::string(crypto_sign_SECRETKEYBYTES, '\0')};
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.public_key.data()),
                      reinterpret_cast<unsigned char*>(pair.secret_key.data()));
  return pair;
}

std::string EncodeKey(std::string_view raw) {
  EnsureSodium();
  std::string text(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  // The library's length counts a closing zero byte, which must not end up in the key's text: 32
  // raw bytes need 45 characters of room and give 44.
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  EnsureSodium();
  const std::string trimmed = ascii::Trim(text, ascii::kSpaceAndTab);
  std::string raw(trimmed.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the library stops at the first character that is not base64 and still
  // reports success. Comparing `end` with the end of the text is what refuses a key with something
  // after it.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), trimmed.data(),
                        trimmed.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != trimmed.data() + trimmed.size()) {
    return std::nullopt;
  }
  raw.resize(length);
  return raw;
}

// The size check matters because libsodium takes keys as bare pointers and reads a fixed number of
// bytes, whatever the string holds.
std::optional<std::string> DecodeKey(std::string_view text, std::size_t raw_size) {
  std::optional<std::string> raw = DecodeBase64(text);
  if (!raw || raw->size() != raw_size) {
    return std::nullopt;
  }
  return raw;
}

// The secret key must have its full 64 bytes, as DecodeKey(text, 64) gives it; its length is not
// checked here.
std::string PublicKeyOf(std::string_view secret_key) {
  EnsureSodium();
  std::string public_key(crypto_sign_PUBLICKEYBYTES, '\0');
  crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(public_key.data()),
                               reinterpret_cast<const unsigned char*>(secret_key.data()));
  return public_key;
}

std::string WritePacket(const Packet& packet, std::string_view secret_key) {
  EnsureSodium();
  std::string bytes = PacketBody(packet);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), reinterpret_cast<const unsigned char*>(secret_key.data()));
  // The signature goes last, so that CheckPacket can split it off by size alone and verify all the
  // bytes before it.
  bytes.append(reinterpret_cast<const char*>(signature), sizeof signature);
  return bytes;
}

// Judges the form only. The signature is stepped over and not verified, so the fields are mere
// claims until CheckPacket has checked them.
std::optional<Packet> ParsePacket(std::string_view bytes) {
  Reader reader(bytes);
  if (reader.Text(kMagic.size()) != kMagic || reader.Number(1) != kPacketVersion) {
    return std::nullopt;
  }
  Packet packet;
  packet.league = static_cast<int>(reader.Number(2));
  packet.origin = static_cast<int>(reader.Number(2));
  packet.sequence = static_cast<std::uint32_t>(reader.Number(4));
  packet.made = static_cast<std::int64_t>(reader.Number(8));
  if (reader.Number(1) != kEntryCount) {
    return std::nullopt;
  }
  // Needs no check inside the loop: after a failed read the rest give 0 and empty text, and the
  // test below refuses the packet.
  for (door::TopTenEntry& entry : packet.entries) {
    entry.score = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.Number(4)));
    entry.name = reader.Text(reader.Number(1));
  }
  // The signature, and nothing after it.
  reader.Text(kSignatureSize);
  if (reader.failed() || reader.at() != bytes.size()) {
    return std::nullopt;
  }
  return packet;
}

std::string_view VerdictText(Verdict verdict) {
  switch (verdict) {
  case Verdict::kGood:
    return "good";
  case Verdict::kOversize:
    return "over 4 KiB";
  case Verdict::kBadMagic:
    return "not a league packet";
  case Verdict::kBadVersion:
    return "unknown packet version";
  case Verdict::kMalformed:
    return "damaged packet";
  case Verdict::kOtherLeague:
    return "another league";
  case Verdict::kNotOnRoster:
    return "origin not on the roster";
  case Verdict::kBadSignature:
    return "bad signature";
  case Verdict::kFromTheFuture:
    return "made in the future";
  }
  return "unknown";
}

// The first failing check names the verdict. Magic and version are tested before parsing, which
// would report both merely as malformed. League and origin are read before the signature is
// verified, because the origin tells whose key to verify it with.
CheckedPacket CheckPacket(std::string_view bytes, const LeagueConfig& config, std::int64_t now) {
  if (bytes.size() > kMaxPacketSize) {
    return {Verdict::kOversize, {}};
  }
  if (!bytes.starts_with(kMagic)) {
    return {Verdict::kBadMagic, {}};
  }
  if (bytes.size() <= kMagic.size() ||
      static_cast<unsigned char>(bytes[kMagic.size()]) != kPacketVersion) {
    return {Verdict::kBadVersion, {}};
  }
  const std::optional<Packet> packet = ParsePacket(bytes);
  if (!packet) {
    return {Verdict::kMalformed, {}};
  }
  if (packet->league != config.league) {
    return {Verdict::kOtherLeague, {}};
  }
  const Member* origin = config.FindMember(packet->origin);
  if (origin == nullptr) {
    return {Verdict::kNotOnRoster, {}};
  }
  const std::optional<std::string> key = DecodeKey(origin->public_key, crypto_sign_PUBLICKEYBYTES);
  // Cannot go below zero: ParsePacket has already read a whole signature from these bytes.
  const std::size_t signed_size = bytes.size() - kSignatureSize;
  if (!key || crypto_sign_verify_detached(
                  reinterpret_cast<const unsigned char*>(bytes.data() + signed_size),
                  reinterpret_cast<const unsigned char*>(bytes.data()), signed_size,
                  reinterpret_cast<const unsigned char*>(key->data())) != 0) {
    return {Verdict::kBadSignature, {}};
  }
  // Comes after the signature, so the time judged is the one the origin signed. A packet made
  // exactly kFutureAllowance ahead still passes.
  if (packet->made > now + kFutureAllowance) {
    return {Verdict::kFromTheFuture, {}};
  }
  return {Verdict::kGood, *packet};
}

// The larger of last + 1 and the minutes since 2026 began, so sequences rise even within one
// minute and a board without its state starts high. At 1'800'000'000, last 0 gives 546240 and last
// 546240 gives 546241.
std::uint32_t NextSequence(std::uint32_t last, std::int64_t now) {
  constexpr std::int64_t kYear2026 = 1'767'225'600; // 2026-01-01 00:00 UTC
  const std::int64_t minutes = now > kYear2026 ? (now - kYear2026) / 60 : 0;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(
      std::int64_t{last} + 1, std::min<std::int64_t>(minutes, kMaxSequence)));
}

// Three letters of origin and five of sequence make an eight-letter name: board 2's sequence 4 is
// 00200004.RLP. With fixed widths and digits before letters, names sort by origin and then by
// sequence.
std::string PacketFileName(int origin, std::uint32_t sequence) {
  return Base36(static_cast<std::uint64_t>(origin), 3) + Base36(sequence, 5) +
         std::string(kExtension);
}

// Tests the shape of the name only, in either letter case; which board and sequence a file really
// holds is for its contents to say.
bool IsPacketFileName(std::string_view name) {
  if (name.size() != 8 + kExtension.size() ||
      !ascii::SameIgnoringCase(name.substr(8), kExtension)) {
    return false;
  }
  for (const char c : name.substr(0, 8)) {
    if (kBase36.find(ascii::Upper(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

} // namespace league
