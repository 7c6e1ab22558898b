// Proper casing of callers' names for the scoreboard.
#include "door/bulletins/name_case.h"

#include "platform/text/ascii.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace door {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The suffixes as the letter-case pass leaves them.
constexpr std::array<std::string_view, 3> kRomanSuffixes = {" Ii", " Iii", " Iv"};

// Letter-case pass: an ASCII letter is upper case at the start of a word and lower case inside
// it; every other byte (blanks, digits, apostrophes, hyphens, bytes above 127) ends the word.
void CapitalizeWords(std::string& name) {
  bool in_word = false;
  for (char& c : name) {
    if (IsAsciiLetter(c)) {
      c = in_word ? ascii::Lower(c) : ascii::Upper(c);
      in_word = true;
    } else {
      in_word = false;
    }
  }
}

} // namespace

void ProperCaseName(std::string& name) {
  CapitalizeWords(name);
  const bool has_suffix = std::any_of(kRomanSuffixes.begin(), kRomanSuffixes.end(),
                                      [&](std::string_view s) { return name.ends_with(s); });
  if (!has_suffix || std::count(name.begin(), name.end(), ' ') < 2) {
    return;
  }
  // The suffix runs from the last blank to the end.
  for (std::size_t i = name.rfind(' ') + 1; i < name.size(); ++i) {
    name[i] = ascii::Upper(name[i]);
  }
}

} // namespace door
