// Helpers of the damaged-file tests: the ways a file arrives broken, and a door run from start-up
// to exit that reports how it ended, so that a test can check the door went on or ended through
// the error exit with a fitting code, and wrote nothing broken back.
#pragma once

#include "door/session/door_exit.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace door::testing {

enum class Damage { kEmpty, kCut, kNul, kHugeLine };

inline const char* DamageName(Damage damage) {
  switch (damage) {
  case Damage::kEmpty:
    return "empty";
  case Damage::kCut:
    return "cut";
  case Damage::kNul:
    return "NUL bytes";
  default:
    return "huge line";
  }
}

inline constexpr Damage kAllDamages[] = {Damage::kEmpty, Damage::kCut, Damage::kNul,
                                         Damage::kHugeLine};

// The file as it arrives broken: nothing in it; cut off in the middle of a line or record; its
// bytes all NUL; or its middle line (for a file without lines: the whole file) a megabyte of
// nines, a number too long for anything.
inline std::string Damaged(std::string_view good, Damage damage) {
  switch (damage) {
  case Damage::kEmpty:
    return {};
  case Damage::kCut: {
    std::size_t at = good.size() / 2;
    while (at > 1 && (good[at - 1] == '\n' || good[at - 1] == '\r')) {
      --at;
    }
    return std::string(good.substr(0, at));
  }
  case Damage::kNul:
    return std::string(good.size(), '\0');
  default: {
    const std::string huge(1 << 20, '9');
    std::size_t lines = 0;
    for (const char c : good) {
      lines += c == '\n';
    }
    if (lines < 2) {
      return huge;
    }
    std::size_t line = 0, start = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
      if (good[i] == '\n' && ++line == lines / 2) {
        start = i + 1;
        break;
      }
    }
    const std::size_t end = good.find('\n', start);
    return std::string(good.substr(0, start)) + huge + std::string(good.substr(end));
  }
  }
}

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder (below it too) by its path relative to the folder, with its bytes.
inline std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      const std::string name = std::filesystem::relative(entry.path(), folder).string();
      // Lock files are the file layer's own.
      if (name.find(".lock") == std::string::npos) {
        files[name] = FileBytes(entry.path());
      }
    }
  }
  return files;
}

// How a door run ended.
struct Ending {
  enum Kind { kWrittenBack, kProgramEnd, kError } kind = kWrittenBack;
  int code = 0;       // the run-time error's code for kError
  std::string detail; // what failed, for the failure messages
};

inline std::string Describe(const Ending& ending) {
  switch (ending.kind) {
  case Ending::kWrittenBack:
    return "went on and wrote back";
  case Ending::kProgramEnd:
    return "ended at start-up";
  default:
    return "run-time error " + std::to_string(ending.code) + " (" + ending.detail + ")";
  }
}

// The codes that fit a broken file: illegal function call (a value the format cannot take),
// overflow, file not found, input past end, bad record number, bad file name.
inline const std::set<int> kBrokenFileCodes = {5, 6, 53, 62, 63, 64};

// Runs `body` (the door's session) and ends the door as its top level does, but lets any
// exception other than the door's own ends through, so that a fault of the program fails the test
// instead of being logged as a run-time error.
inline Ending RunDoor(Door& door, const std::function<void()>& body) {
  auto error_exit = [&door](const platform::RuntimeError& error) {
    try {
      DoorError(door, error.code(), error.line(), error.what());
    } catch (const platform::RuntimeError&) {
      // The error log cannot be written: the error screen is all there is.
    }
    return Ending{Ending::kError, error.code(), error.what()};
  };
  std::string mode = "Y";
  try {
    body();
  } catch (const platform::RuntimeError& error) {
    return error_exit(error);
  } catch (const ProgramEnd&) {
    return {Ending::kProgramEnd, 0, {}};
  } catch (const SessionEnd& end) {
    mode = end.mode();
  }
  try {
    DoorExit(door, mode);
  } catch (const platform::RuntimeError& error) {
    return error_exit(error);
  }
  return {};
}

// The error log's lines.
inline std::vector<std::string> ErrorLog(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  const std::string text = FileBytes(folder / "KELVOR.ERR");
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The checks every damaged-file case shares: an error ends with a fitting code and its log line;
// an end at start-up leaves every file as it was. `unchanged_on_error` names the files that an
// error exit must leave as they were (all of them when empty).
inline void ExpectCleanEnd(const Ending& ending, const std::filesystem::path& folder,
                           std::map<std::string, std::string> before,
                           const std::set<std::string>& unchanged_on_error = {}) {
  auto after = FolderFiles(folder);
  after.erase("KELVOR.ERR");
  const auto log = ErrorLog(folder);
  if (ending.kind == Ending::kError) {
    EXPECT_TRUE(kBrokenFileCodes.contains(ending.code)) << "code " << ending.code;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Kelvor: ERROR # " + std::to_string(ending.code) + " ") ||
                log[0].starts_with("Kelvor: ERROR #  " + std::to_string(ending.code) + " "))
        << log[0];
    if (!unchanged_on_error.empty()) {
      std::erase_if(before,
                    [&](const auto& file) { return !unchanged_on_error.contains(file.first); });
      std::erase_if(after,
                    [&](const auto& file) { return !unchanged_on_error.contains(file.first); });
    }
    EXPECT_EQ(after, before) << "a file was changed on the way to the error exit";
  } else {
    EXPECT_TRUE(log.empty()) << log.front();
    if (ending.kind == Ending::kProgramEnd) {
      EXPECT_EQ(after, before);
    }
  }
}

} // namespace door::testing
