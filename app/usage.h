// The informational arguments of racelot: "--help" and "--version" print and end the program
// before anything else runs, so no file, screen or link is touched. No BBS program passes these
// words to a door, so nothing a BBS relies on changes.
#pragma once

namespace app {

// Prints the text for "--help" (or "-h") or "--version" as the first argument to standard output
// and returns true when there is one (any other command line prints nothing): main's first line is
//   if (app::HandleInformationalArguments(argc, argv)) return 0;
// Standard output is written with stdio: the C++ streams would build their locales at start-up,
// which costs every node's memory.
bool HandleInformationalArguments(int argc, char** argv);

} // namespace app
