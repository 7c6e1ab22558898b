#include "game/player_file.h"

#include "game/game_text.h"
#include "platform/runtime_error.h"

#include <cstdint>

namespace game {

namespace {

// Field offsets of one record.
constexpr std::size_t kNameAt = 0, kNameSize = 30;
constexpr std::size_t kCashAt = 30;
constexpr std::size_t kDateAt = 34, kDateSize = 10;
constexpr std::size_t kRacesAt = 44;
static_assert(kRacesAt + 2 == kPlayerRecordSize);

void PutText(PlayerRecordBytes& bytes, std::size_t at, std::size_t size, std::string_view text) {
  const std::string field = FitText(text, size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = field[i];
  }
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

} // namespace

PlayerRecordBytes EncodePlayerRecord(const PlayerRecord& record) {
  PlayerRecordBytes bytes{};
  PutText(bytes, kNameAt, kNameSize, record.Name);
  const auto cash = static_cast<std::uint32_t>(record.Cash);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[kCashAt + i] = static_cast<char>((cash >> (8 * i)) & 0xFFu);
  }
  PutText(bytes, kDateAt, kDateSize, record.Date);
  const int races = record.RacesToday < -32768  ? -32768
                    : record.RacesToday > 32767 ? 32767
                                                : record.RacesToday;
  const auto races16 = static_cast<std::uint16_t>(static_cast<std::int16_t>(races));
  bytes[kRacesAt] = static_cast<char>(races16 & 0xFFu);
  bytes[kRacesAt + 1] = static_cast<char>(races16 >> 8);
  return bytes;
}

PlayerRecord DecodePlayerRecord(std::string_view bytes) {
  if (bytes.size() < kPlayerRecordSize) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "player record shorter than 46 bytes");
  }
  PlayerRecord record;
  record.Name = std::string(bytes.substr(kNameAt, kNameSize));
  std::uint32_t cash = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    cash |= static_cast<std::uint32_t>(Byte(bytes, kCashAt + i)) << (8 * i);
  }
  record.Cash = static_cast<std::int32_t>(cash);
  record.Date = std::string(bytes.substr(kDateAt, kDateSize));
  const auto races =
      static_cast<std::uint16_t>(Byte(bytes, kRacesAt) | (Byte(bytes, kRacesAt + 1) << 8));
  record.RacesToday = static_cast<std::int16_t>(races);
  return record;
}

int FindPlayer(std::string_view file_bytes, std::string_view name_key) {
  const std::size_t count = file_bytes.size() / kPlayerRecordSize;
  for (std::size_t n = 0; n < count; ++n) {
    if (file_bytes.substr(n * kPlayerRecordSize + kNameAt, kNameSize) == name_key) {
      return static_cast<int>(n + 1);
    }
  }
  return 0;
}

namespace {

// The file as it is now; the caller holds the lock or only reads.
std::string PlayerFileBytes(platform::FileSystem& files) {
  if (files.Size(kPlayerFileName) < 0) {
    files.Append(kPlayerFileName, "");
    return {};
  }
  std::string bytes = files.ReadBytes(kPlayerFileName);
  if (!bytes.empty() && bytes.size() < kPlayerRecordSize) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "RACELOT.USR is shorter than one record");
  }
  return bytes;
}

} // namespace

std::string ReadPlayerFile(platform::FileSystem& files) {
  auto lock = files.Lock(kPlayerFileName);
  return PlayerFileBytes(files);
}

int SavePlayerRecord(platform::FileSystem& files, int slot, const PlayerRecord& record) {
  auto lock = files.Lock(kPlayerFileName);
  if (slot <= 0) {
    const std::string bytes = PlayerFileBytes(files);
    slot = FindPlayer(bytes, FitText(record.Name, kNameSize));
    if (slot == 0) {
      slot = static_cast<int>(bytes.size() / kPlayerRecordSize) + 1;
    }
  }
  const PlayerRecordBytes encoded = EncodePlayerRecord(record);
  files.WriteAt(kPlayerFileName, static_cast<std::int64_t>(slot - 1) * kPlayerRecordSize,
                std::string_view(encoded.data(), encoded.size()));
  return slot;
}

} // namespace game
