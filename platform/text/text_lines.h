// The lines of a text file as DOS and Unix programs write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ascii {

// CR LF or a bare LF ends a line; a last line without an end still counts. Every other byte,
// Ctrl-Z included, is the line's: where the text ends is the caller's to say.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace ascii
