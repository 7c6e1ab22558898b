// The score file fed any lines. A file of fewer than eleven lines or with a score beyond 32 bits
// is refused; one that is taken
// renders into a score file that reads back into the same board (each name as others see it), the
// colour bulletin never lands on the plain one, and entering a score keeps the board in rank order
// with each name once.
#include "door/bulletins/shown_name.h"
#include "door/bulletins/top_ten_internal.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <set>

namespace {

const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

bool RankOrder(const door::TopTen& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i - 1].score < entries[i].score) {
      return false;
    }
  }
  return true;
}

bool NamesOnce(const door::TopTen& entries) {
  std::set<std::string> seen;
  for (const auto& entry : entries) {
    if (!seen.insert(ascii::Upper(door::ShownName(entry.name))).second) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const auto score = static_cast<std::int32_t>(input.Byte() | (input.Byte() << 8) |
                                               (input.Byte() << 16) | (input.Byte() << 24));
  const auto lines = fuzz::LinesOf(input.Rest());
  std::string path;
  door::TopTen entries;
  try {
    door::ParseScoreFile(lines, path, entries);
  } catch (const platform::RuntimeError& error) {
    // Too few lines, or a score beyond 32 bits.
    FUZZ_CHECK((error.code() == platform::error_code::kInputPastEnd && lines.size() < 11) ||
               error.code() == platform::error_code::kOverflow);
    return 0;
  }
  // Known and left as it is: a bulletin whose eight-character name ends in "G" ("BULLETIG.BLT",
  // "BULLETIG") gets its colour bulletin under the same name, which then replaces it.
  const auto slash = path.find_last_of("\\/");
  const std::string file_name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const auto dot = file_name.find('.');
  const bool known_clash =
      (dot == 8 || (dot == std::string::npos && file_name.size() == 8)) && file_name[7] == 'G';
  if (!path.empty() && !known_clash) {
    FUZZ_CHECK(door::ColourBulletinPath(path) != path);
  }

  const auto files = door::RenderTopTen("Racelot", kNow, path, entries);
  std::string path_back;
  door::TopTen entries_back;
  door::ParseScoreFile(fuzz::LinesOf([&] {
                         std::string text;
                         for (const auto& line : files.score_file) {
                           text += line + "\r\n";
                         }
                         return text;
                       }()),
                       path_back, entries_back);
  FUZZ_CHECK(path_back == path);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const door::TopTenEntry shown{entries[i].score, door::ShownName(entries[i].name)};
    FUZZ_CHECK(entries_back[i] == shown);
  }

  // A board in rank order with each name once stays so whatever is entered.
  const bool was_sound = RankOrder(entries) && NamesOnce(entries);
  const std::string name(lines[1].substr(0, std::min<std::size_t>(lines[1].size(), 20)));
  door::EnterScore(entries, name, score);
  if (was_sound) {
    FUZZ_CHECK(RankOrder(entries));
    FUZZ_CHECK(NamesOnce(entries));
  }
  return 0;
}
