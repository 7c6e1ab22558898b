// ASCII letter case and blank trimming. Only the letters a to z and A to Z change case: the CP437
// letters above 127 in callers' names and the game's files stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

// The blanks of stored fields, and of text typed by people (a tab counts as a blank there).
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kSpaceAndTab = " \t";

constexpr char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// True when the two texts differ at most in the letter case of a to z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

std::string Trim(std::string_view text, std::string_view blanks = kSpace);
std::string TrimLeft(std::string_view text, std::string_view blanks = kSpace);
std::string TrimRight(std::string_view text, std::string_view blanks = kSpace);

} // namespace ascii
