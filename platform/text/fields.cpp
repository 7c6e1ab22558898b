// Pieces of text the screens, files and bulletins build their fields from.
#include "platform/text/fields.h"

namespace ascii {

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string Repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

} // namespace ascii
