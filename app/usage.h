// The informational arguments of racelot: "--help" and "--version" print and end the program
// before anything else runs, so no file, screen or link is touched. No BBS program passes these
// words to a door, so nothing a BBS relies on changes.
#pragma once

#include <iosfwd>

namespace app {

// True when the first argument is "--help" or "--version" and the text was printed to `out`.
bool HandleInformationalArguments(int argc, char** argv, std::ostream& out);
// The same, printing to standard output: main's first line is
//   if (app::HandleInformationalArguments(argc, argv)) return 0;
bool HandleInformationalArguments(int argc, char** argv);

} // namespace app
