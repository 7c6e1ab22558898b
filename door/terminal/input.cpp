// Key input and the line editor, which is also the door's idle loop.
#include "door/terminal/input.h"

namespace door {

std::int32_t SecondsOfDay(Door &door) {
  const platform::LocalTime now = door.clock.Now();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

} // namespace door
