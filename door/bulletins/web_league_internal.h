// The league table file's reader of a text, for ReadWebLeague and the tests.
#pragma once

#include "door/bulletins/web_league.h"

#include <string_view>

namespace door {

// The table of the file's text. A text that is not such a table (another version, a line out of
// place, a field that does not read) is run-time error 62, its message naming the line.
WebLeague ParseWebLeague(std::string_view text);

} // namespace door
