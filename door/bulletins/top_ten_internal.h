// The scoreboard's own steps, for the scoreboard and its tests: one score file entry read, and
// the caller's score entered by the best-score rule.
#pragma once

#include "door/bulletins/top_ten.h"

#include <cstdint>
#include <string_view>

namespace door {

// "score,name": split at the first comma; the text before it is read as a number (blanks around
// it ignored, the longest numeric prefix, 0 without one); a line without a comma is 0 and "".
TopTenEntry ParseScoreEntry(std::string_view line);

// Enters the caller's score by the best-score rule: a name (matched case-blind) appears at most
// once with its best score, a score equal to a listed one ranks below it, entries below the new
// place move down by one. Names are compared and entered as shown (ShownName), the new one
// proper-cased. Returns true on a change.
bool EnterScore(TopTen& entries, std::string_view user_name, std::int32_t score);

} // namespace door
