// The system version that start-up checks, and start-up that checks a given version instead,
// for start-up and its tests.
#pragma once

#include "door/session/door_start.h"

#include <string_view>

namespace door {

struct DosVersionNumber {
  int major = 0;
  int minor = 0;
};
// The version the door reports of its system: always one that the start-up check accepts.
DosVersionNumber DosVersion();

// The same, checking the given system version instead of DosVersion().
void DoorStart(Door& door, std::string_view command_tail, DosVersionNumber version);

} // namespace door
