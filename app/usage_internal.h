// The informational arguments' text, for HandleInformationalArguments and its tests.
#pragma once

#include "app/usage.h"

#include <string>

namespace app {

// The text for "--help" (or "-h") or "--version" as the first argument; empty for any other
// command line.
std::string InformationalText(int argc, char** argv);

} // namespace app
