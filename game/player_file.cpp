// RACELOT.USR, the player file: its records encoded, decoded, looked up and saved.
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
// Ties the offsets to the record size: the race count at 44 plus its two bytes ends exactly at 46,
// so widening one field without moving the rest stops the build.
static_assert(kRacesAt + 2 == kPlayerRecordSize);

// FitText pads or cuts the text to exactly `size` characters, so the loop fills the whole field
// and never runs into the next one.
void PutText(PlayerRecordBytes& bytes, std::size_t at, std::size_t size, std::string_view text) {
  const std::string field = FitText(text, size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = field[i];
  }
}

// Widens through an unsigned byte. Where char is signed, 0xFE would otherwise become 0xFFFFFFFE
// and spill over the higher bytes when the number is put together.
std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

} // namespace

PlayerRecordBytes EncodePlayerRecord(const PlayerRecord& record) {
  PlayerRecordBytes bytes{};
  PutText(bytes, kNameAt, kNameSize, record.Name);
  // The unsigned copy keeps the two's-complement bits, so a negative balance shifts cleanly: -2 is
  // 0xFFFFFFFE and goes out low byte first as FE FF FF FF.
  const auto cash = static_cast<std::uint32_t>(record.Cash);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[kCashAt + i] = static_cast<char>((cash >> (8 * i)) & 0xFFu);
  }
  PutText(bytes, kDateAt, kDateSize, record.Date);
  // Held to the 16-bit range before the cast, which alone would wrap: 40000 is stored as 32767,
  // not as -25536.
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
  // The step through int16_t brings the sign back: bytes FF FF read as -1, not 65535.
  record.RacesToday = static_cast<std::int16_t>(races);
  return record;
}

// The whole field is compared, blanks included, so a key that is not padded to 30 characters
// matches nothing.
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

// Records read at a time while looking a caller up: about 64 KiB.
constexpr std::size_t kRecordsPerChunk = 1424;

// The lookup on the file as it is now; the caller holds the lock.
PlayerLookup LookUpUnlocked(platform::FileSystem& files, std::string_view name_key) {
  PlayerLookup lookup;
  const std::int64_t size = files.Size(kPlayerFileName);
  // A negative size stands for a missing file. The default result, slot 0 of 0 records, sends the
  // first save to record 1.
  if (size < 0) {
    files.Append(kPlayerFileName, "");
    return lookup;
  }
  const std::int64_t records = size / static_cast<std::int64_t>(kPlayerRecordSize);
  lookup.records = static_cast<int>(records);
  for (std::int64_t first = 0; first < records;) {
    const std::string chunk =
        files.ReadAt(kPlayerFileName, first * static_cast<std::int64_t>(kPlayerRecordSize),
                     kRecordsPerChunk * kPlayerRecordSize);
    if (chunk.size() < kPlayerRecordSize) {
      break; // the file was cut meanwhile by something outside the door's locks
    }
    if (const int at = FindPlayer(chunk, name_key); at != 0) {
      // `at` counts from 1 within the chunk and `first` is the number of records before it: with
      // `first` 1424 and `at` 3 the slot is 1427.
      lookup.slot = static_cast<int>(first) + at;
      lookup.record = DecodePlayerRecord(std::string_view(chunk).substr(
          static_cast<std::size_t>(at - 1) * kPlayerRecordSize, kPlayerRecordSize));
      return lookup;
    }
    // Moves on by the whole records actually read, so a short read resumes at the right place; the
    // size check above makes the step at least 1.
    first += static_cast<std::int64_t>(chunk.size() / kPlayerRecordSize);
  }
  return lookup;
}

} // namespace

PlayerLookup LookUpPlayer(platform::FileSystem& files, std::string_view name_key) {
  auto lock = files.Lock(kPlayerFileName);
  return LookUpUnlocked(files, name_key);
}

int SavePlayerRecord(platform::FileSystem& files, int slot, const PlayerRecord& record) {
  // Held from the lookup to the write, so that two nodes saving new callers cannot both pick the
  // same next record. The lookup below is the variant that takes no lock itself.
  auto lock = files.Lock(kPlayerFileName);
  if (slot <= 0) {
    const PlayerLookup lookup = LookUpUnlocked(files, FitText(record.Name, kNameSize));
    slot = lookup.slot != 0 ? lookup.slot : lookup.records + 1;
  }
  const PlayerRecordBytes encoded = EncodePlayerRecord(record);
  // Slots count from 1 and offsets from 0. In a file of 50 bytes, one record and 4 stray bytes, a
  // new player gets slot 2 at byte 46, over the stray bytes.
  files.WriteAt(kPlayerFileName,
                static_cast<std::int64_t>(slot - 1) * static_cast<std::int64_t>(kPlayerRecordSize),
                std::string_view(encoded.data(), encoded.size()));
  return slot;
}

} // namespace game
