// Text cut into lines.
#include "platform/text/text_lines.h"

namespace ascii {

// Each pass cuts one line off the front of the text, so "a\n" gives just "a", while "a\n\nb" gives
// "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return lines;
}

} // namespace ascii
