// The sysop console's socket folder and its listening step, for the console server and its tests;
// the door itself offers the console through OfferSysopConsole and ListenForSysopOnceNodeKnown.
#pragma once

#include "platform/console/sysop_console.h"

#include <string>

namespace platform {

// The folder that holds the node sockets, and a node's socket in it.
std::string SysopConsoleDir(const Environment& environment);
std::string SysopSocketPath(const Environment& environment, int node_number);

// Starts offering a console returned by OfferSysopConsole on the node's socket. Returns an
// empty text when it listens, else why not (the session goes on without the offer). Once
// listening, later calls change nothing.
std::string ListenForSysop(Console& console, int node_number);

} // namespace platform
