// ASCII letter case and blank trimming.
#include "platform/text/ascii.h"

namespace ascii {

// Builds changed copies of whole texts from the single-character Upper and Lower of the header,
// and trims by finding the first and last character that is not a blank.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = Upper(c);
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = Lower(c);
  }
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) {
      return false;
    }
  }
  return true;
}

std::string TrimLeft(std::string_view text, std::string_view blanks) {
  const auto start = text.find_first_not_of(blanks);
  // A text of blanks only has no start; substr would throw on npos.
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimRight(std::string_view text, std::string_view blanks) {
  const auto end = text.find_last_not_of(blanks);
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text, std::string_view blanks) {
  // Either order gives the same result, since each side is cut independently.
  return TrimLeft(TrimRight(text, blanks), blanks);
}

} // namespace ascii
