// Shared pieces of the fuzz targets: a property check that stops the run with a message, a reader
// that takes parameters off the front of the input, the file layer's cut of bytes into lines, and
// a door wired to the test doubles.
//
// Every target is one LLVMFuzzerTestOneInput. Built with clang and -fsanitize=fuzzer it is a
// libFuzzer program; built with replay_main.cpp it replays a corpus under the unit-test build.
#pragma once

#include "door/testing/test_door.h"
#include "platform/screen/screen_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

// A broken property is a finding: say which and stop, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);        \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

namespace fuzz {

// Takes small parameters off the front of the input; the rest is the payload.
class Input {
public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}
  // One byte (0 once the input is used up).
  unsigned Byte() {
    if (bytes_.empty()) {
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  // A value from lo to hi, from one byte.
  int Range(int lo, int hi) {
    return lo + static_cast<int>(Byte() % static_cast<unsigned>(hi - lo + 1));
  }
  std::string_view Rest() const { return bytes_; }

private:
  std::string_view bytes_;
};

// Lines as the file layer reads a text file: CR LF or LF ends, a final Ctrl-Z dropped.
// One folder for the whole run ("racelot-fuzz-<tag>-<pid>" in the temporary folder), removed when
// the run ends.
inline const std::filesystem::path& RunFolder(const std::string& tag) {
  static const std::filesystem::path folder = [&tag] {
    auto path = std::filesystem::temp_directory_path() /
                ("racelot-fuzz-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  // Registered once the folder is built, so that it runs before the folder's own destructor.
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return folder;
}

inline std::vector<std::string> LinesOf(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\x1a') {
    bytes.remove_suffix(1);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A door on the test doubles, made fresh for each input so that no state leaks between runs: a
// remote ANSI colour caller on an open link, with an hour left, files in a folder of its own.
inline std::unique_ptr<door::testing::TestDoor> MakeFuzzDoor() {
  return door::testing::MakeTestDoor({.minutes_left = 60});
}

// The cursor of a screen model is on the screen.
inline bool CursorOnScreen(const platform::ScreenModel& screen) {
  return screen.CursorRow() >= 1 && screen.CursorRow() <= platform::ScreenModel::kRows &&
         screen.CursorCol() >= 1 && screen.CursorCol() <= platform::ScreenModel::kCols;
}

} // namespace fuzz
