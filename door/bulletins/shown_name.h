// A caller's name as other callers and other programs get it: on the scoreboard, in the
// bulletins the BBS shows every caller, in the league's packets and on the web page. A name is
// data there, never terminal commands: its control characters (bytes below 32 and DEL) become
// blanks, so that "ESC [ 2 J" in a name cannot clear the next caller's screen. Bytes above 127
// are CP437 letters and stay. The player file keeps the name as the BBS gave it.
#pragma once

#include <string>
#include <string_view>

namespace door {

std::string ShownName(std::string_view name);

} // namespace door
