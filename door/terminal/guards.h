// Session guards: inactivity, the time limit, the idle port refresh and the lost carrier. They
// end the session by throwing SessionEnd; WaitSeconds is the door's fixed pause.
#pragma once

#include "door/terminal/door.h"

#include <cstdint>

namespace door {

void TimeGuard(Door& door, std::int32_t& last_key_second);
[[noreturn]] void CarrierLostExit(Door& door);
// Waits n seconds (18 ticks each); services nothing meanwhile.
void WaitSeconds(Door& door, int seconds);

// The link by the way the BBS connected the caller: its own connection on standard input and
// output ("/FD"), an inherited socket (DOOR32.SYS comm type 2), or the serial port.
platform::LinkSettings LinkSettingsFor(const SessionInfo& session);

} // namespace door
