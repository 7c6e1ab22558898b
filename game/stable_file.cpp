// RACELOT.DAT, the stable file: its records read and written.
#include "game/stable_file.h"
#include "game/stable_file_internal.h"

#include "game/game_text.h"
#include "platform/runtime_error.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>

namespace game {

namespace {

// Field offsets of one record.
constexpr std::size_t kNameAt = 0, kNameSize = 20;
// Each field starts where the one before it ends: 20 + 20 = 40, then 40 + 10 = 50.
constexpr std::size_t kOwnerAt = 20, kOwnerSize = 20;
constexpr std::size_t kFinishAt = 40, kFinishSize = 10;
constexpr std::size_t kWinsAt = 50, kWinsSize = 5;
// Changing the last field or the record size without the other stops the build here, since 50 + 5
// must make 55.
static_assert(kWinsAt + kWinsSize == kHorseRecordSize);

// FitText brings the text to exactly `size` characters, so the loop can't run past the field's
// text and no old byte is left in the field. The caller keeps at + size within the record.
void PutText(HorseRecordBytes& bytes, std::size_t at, std::size_t size, std::string_view text) {
  const std::string field = FitText(text, size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = field[i];
  }
}

std::string StableBytes(platform::FileSystem& files) {
  std::string bytes = files.ReadBytes(kStableFileName);
  // Sizes of 1 to 54 bytes are refused; an empty file passes and later parses to no horses.
  if (!bytes.empty() && bytes.size() < kHorseRecordSize) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "RACELOT.DAT is shorter than one record");
  }
  return bytes;
}

} // namespace

HorseRecordBytes EncodeHorseRecord(const HorseRecord& record) {
  HorseRecordBytes bytes{};
  PutText(bytes, kNameAt, kNameSize, record.Name);
  PutText(bytes, kOwnerAt, kOwnerSize, record.Owner);
  PutText(bytes, kFinishAt, kFinishSize, record.LastFinish);
  PutText(bytes, kWinsAt, kWinsSize, record.Wins);
  return bytes;
}

HorseRecord DecodeHorseRecord(std::string_view bytes) {
  // Without this check a short record would decode into fields narrower than their fixed widths.
  if (bytes.size() < kHorseRecordSize) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "horse record shorter than 55 bytes");
  }
  HorseRecord record;
  // The padding is kept, so a decoded name is always 20 characters; compare it with text fitted to
  // the same width.
  record.Name = std::string(bytes.substr(kNameAt, kNameSize));
  record.Owner = std::string(bytes.substr(kOwnerAt, kOwnerSize));
  record.LastFinish = std::string(bytes.substr(kFinishAt, kFinishSize));
  record.Wins = std::string(bytes.substr(kWinsAt, kWinsSize));
  return record;
}

std::vector<HorseRecord> ParseStable(std::string_view bytes) {
  std::vector<HorseRecord> horses;
  // The loop stops at the last whole record: 120 bytes give records at 0 and 55, and the last 10
  // bytes are left out.
  for (std::size_t at = 0; at + kHorseRecordSize <= bytes.size(); at += kHorseRecordSize) {
    horses.push_back(DecodeHorseRecord(bytes.substr(at, kHorseRecordSize)));
  }
  return horses;
}

int WinsValue(std::string_view wins) {
  const double value = NumericValue(wins);
  // The value is held within a thousand million either way before the cast, because converting a
  // double outside the range of int is undefined. A fraction is dropped toward zero.
  return static_cast<int>(std::trunc(value < -1e9 ? -1e9 : value > 1e9 ? 1e9 : value));
}

std::string WinsText(int wins) {
  // 12 becomes " 12" and then " 12  "; the leading blank leaves room for four digits.
  return FitText(SignedText(wins), kWinsSize);
}

int DistinctNames(const std::vector<HorseRecord>& horses) {
  std::set<std::string> names;
  for (const HorseRecord& horse : horses) {
    names.insert(horse.Name);
  }
  return static_cast<int>(names.size());
}

std::vector<HorseRecord> ReadStable(platform::FileSystem& files) {
  // Records are rewritten in place: without the lock a read could meet another node's write
  // halfway through a record.
  auto lock = files.Lock(kStableFileName);
  return ParseStable(StableBytes(files));
}

bool UpdateHorses(platform::FileSystem& files, std::span<const int> record_nos,
                  const std::function<bool(std::size_t index, HorseRecord& record)>& change) {
  // The first function reads the stable, the second builds the new image from those bytes. The
  // second may run again on newer bytes, so it starts from `current` each time and keeps nothing
  // between runs.
  return platform::ReplaceWhenUnchanged(
      files, kStableFileName, [&] { return StableBytes(files); },
      [&](const std::string& current) -> std::optional<std::string> {
        // Bytes after the last whole record stay as they are.
        std::string image = current;
        const std::size_t count = image.size() / kHorseRecordSize;
        for (std::size_t index = 0; index < record_nos.size(); ++index) {
          const int record_no = record_nos[index];
          // Checked before the subtraction below, where record 0 would give a huge offset once
          // converted to an unsigned type.
          if (record_no < 1 || static_cast<std::size_t>(record_no) > count) {
            throw platform::RuntimeError(platform::error_code::kBadRecordNumber, 0,
                                         "no such record in RACELOT.DAT");
          }
          const std::size_t at = static_cast<std::size_t>(record_no - 1) * kHorseRecordSize;
          // Read from the image being built, so a record number listed twice sees its own earlier
          // change.
          HorseRecord record =
              DecodeHorseRecord(std::string_view(image).substr(at, kHorseRecordSize));
          if (!change(index, record)) {
            // One refusal drops the whole image, including records already changed in it.
            return std::nullopt;
          }
          const HorseRecordBytes encoded = EncodeHorseRecord(record);
          // Old and new record are both 55 bytes, so the offsets of the other records hold.
          image.replace(at, kHorseRecordSize, encoded.data(), encoded.size());
        }
        return image;
      });
}

} // namespace game
