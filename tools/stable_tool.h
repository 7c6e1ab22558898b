// racelot-stable, the sysop's tool for the stable file RACELOT.DAT: lists it, checks it, writes
// it from a plain text source (and back), adds and removes horses and resets fields. Records are
// written with the game's own record code, under the same lock the game takes.
//
// Text source, one horse a line, four fields separated by "|" (blanks around them ignored):
//
//   # comment lines and empty lines are skipped
//   Copper Kettle   | Blue Ridge Stables | Big Win    | 12
//
// name (1 to 20 characters), owner (at most 20), last finish (at most 10), wins (a whole number
// from 0 to 9999, empty for 0). The source is UTF-8; every character must exist in code page 437.
#pragma once

#include "platform/files/files.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Everything the game would trip over in the stable file's bytes: stray bytes, fields padded
// with anything but blanks, empty names, wins that are not numbers, shared names and fewer than
// five different names. Empty when the file is sound.
std::vector<std::string> CheckStable(std::string_view bytes);

// The tool's command line (without the program name). Returns the exit code: 0 done, 1 the
// stable or the input is bad (nothing was written), 2 a usage error.
int RunStableTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  platform::FileSystem& files);

} // namespace tools
