// Helpers of the drop-file tests: a fixture text cut into lines as the file layer reads it, and
// the write-back check that compares written lines with the lines read.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace door::testing {

// Lines of a fixture written with LF ends, as a BBS on Linux writes them.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The written file is the file read, except for the lines in `changed` (line number from 1 to
// the text the line must now hold).
inline void ExpectWrittenBack(const std::vector<std::string> &read,
                              const std::vector<std::string> &written,
                              const std::map<int, std::string> &changed) {
  ASSERT_EQ(written.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const auto it = changed.find(line);
    EXPECT_EQ(written[i], it == changed.end() ? read[i] : it->second) << "line " << line;
  }
}

} // namespace door::testing
