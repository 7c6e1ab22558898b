// Callers' names made harmless for everyone else who sees them.
#include "door/bulletins/shown_name.h"

namespace door {

namespace {

constexpr bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

} // namespace

std::string ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (IsControl(c)) {
      c = ' ';
    }
  }
  return shown;
}

} // namespace door
