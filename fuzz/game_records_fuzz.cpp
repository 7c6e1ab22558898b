// The player file (46-byte records) and the stable file (55-byte records) fed any bytes. The
// codecs give back every record byte for byte; saving a player into a damaged file keeps the
// other whole records as they were, leaves the file a whole number of records long and finds the
// player again; changing horses in place touches only their records.
#include "fuzz/fuzz_support.h"
#include "game/player_file.h"
#include "game/stable_file.h"
#include "platform/runtime_error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
  return fuzz::RunFolder("records");
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the checks.
std::string ReadAll(std::string_view name) {
  std::ifstream in(Folder() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation drops whatever an earlier input left behind, and the stream closes on return, so the
// bytes are in the file before the game code opens it.
void WriteAll(std::string_view name, std::string_view bytes) {
  std::ofstream out(Folder() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Integer division leaves a broken tail out: 100 bytes hold two player records (92 bytes), and the
// last 8 are not decoded.
void Codecs(std::string_view bytes) {
  const std::size_t players = bytes.size() / game::kPlayerRecordSize;
  for (std::size_t n = 0; n < players; ++n) {
    const auto record = bytes.substr(n * game::kPlayerRecordSize, game::kPlayerRecordSize);
    const auto encoded = game::EncodePlayerRecord(game::DecodePlayerRecord(record));
    FUZZ_CHECK(std::string_view(encoded.data(), encoded.size()) == record);
  }
  const int found =
      game::FindPlayer(bytes, bytes.substr(0, std::min<std::size_t>(30, bytes.size())));
  // Slots count from 1, so 0 is the one result allowed that names no record.
  FUZZ_CHECK(found >= 0 && static_cast<std::size_t>(found) <= players);

  const auto horses = game::ParseStable(bytes);
  FUZZ_CHECK(horses.size() == bytes.size() / game::kHorseRecordSize);
  for (std::size_t n = 0; n < horses.size(); ++n) {
    const auto encoded = game::EncodeHorseRecord(horses[n]);
    FUZZ_CHECK(std::string_view(encoded.data(), encoded.size()) ==
               bytes.substr(n * game::kHorseRecordSize, game::kHorseRecordSize));
    const int wins = game::WinsValue(horses[n].Wins);
    // The round trip is required only from -999 to 9999, the numbers that fit in four characters.
    FUZZ_CHECK(game::WinsValue(game::WinsText(wins)) == wins || wins > 9999 || wins < -999);
  }
}

void SavePlayer(platform::FileSystem& files, std::string_view bytes, const std::string& name) {
  WriteAll(game::kPlayerFileName, bytes);
  game::PlayerRecord record{name, 1000, "01-28-1994", 1};
  int slot = 0;
  try {
    slot = game::SavePlayerRecord(files, 0, record);
  } catch (const platform::RuntimeError&) {
    FUZZ_CHECK(ReadAll(game::kPlayerFileName) == bytes); // refused: the file stays as it was
    return;
  }
  const std::string after = ReadAll(game::kPlayerFileName);
  FUZZ_CHECK(after.size() >= bytes.size());
  // Dividing and multiplying back drops the remainder: 100 / 46 * 46 is 92, so a length of 100
  // passes only if the file had that length before the save.
  FUZZ_CHECK(after.size() / game::kPlayerRecordSize * game::kPlayerRecordSize == after.size() ||
             after.size() == bytes.size());
  const std::size_t at = static_cast<std::size_t>(slot - 1) * game::kPlayerRecordSize;
  // A slot starting beyond the old end fails here, since the left side would be longer. With 100
  // old bytes, slot 3 starts at 92 and may cover the broken tail.
  FUZZ_CHECK(after.substr(0, at) == bytes.substr(0, std::min(at, bytes.size())));
  const auto encoded = game::EncodePlayerRecord(record);
  FUZZ_CHECK(after.substr(at, game::kPlayerRecordSize) ==
             std::string_view(encoded.data(), encoded.size()));
  // The first 30 encoded bytes are the search key. The search must return this very slot, so an
  // earlier record with the same key would fail the check.
  FUZZ_CHECK(game::FindPlayer(after, std::string_view(encoded.data(), 30)) == slot);
}

void UpdateHorse(platform::FileSystem& files, std::string_view bytes, int record_no) {
  WriteAll(game::kStableFileName, bytes);
  const int records[] = {record_no};
  try {
    // Returning true lets the changed record be written.
    game::UpdateHorses(files, records, [](std::size_t, game::HorseRecord& horse) {
      horse.LastFinish = "Won       ";
      horse.Wins = game::WinsText(game::WinsValue(horse.Wins) + 1);
      return true;
    });
  } catch (const platform::RuntimeError&) {
    FUZZ_CHECK(ReadAll(game::kStableFileName) == bytes);
    return;
  }
  const std::string after = ReadAll(game::kStableFileName);
  FUZZ_CHECK(after.size() == bytes.size());
  // Record 2 covers bytes 55 to 109, so bytes 0 to 54 and everything from 110 on, a broken tail
  // included, must be unchanged.
  const std::size_t at = static_cast<std::size_t>(record_no - 1) * game::kHorseRecordSize;
  FUZZ_CHECK(after.substr(0, at) == bytes.substr(0, at));
  FUZZ_CHECK(after.substr(at + game::kHorseRecordSize) ==
             bytes.substr(at + game::kHorseRecordSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // The range takes in -1 and 0, which are no record numbers, and numbers past the end of a short
  // stable.
  const int record_no = input.Range(-1, 6);
  const std::string name(input.Rest().substr(0, std::min<std::size_t>(input.Rest().size(), 8)));
  const std::string_view bytes = input.Rest();
  Codecs(bytes);
  platform::MapEnvironment environment;
  // The game's file system is rooted in the folder that ReadAll and WriteAll use directly, so the
  // checks see the very files the game code changes.
  const auto files = platform::MakeDosFileSystem(environment, Folder().string());
  SavePlayer(*files, bytes, name);
  UpdateHorse(*files, bytes, record_no);
  return 0;
}
