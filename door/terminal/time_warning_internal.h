// The time warning's text, for the warning and its tests.
#pragma once

#include "door/terminal/time_warning.h"

#include <string>

namespace door {

// The notice for the minutes left: "You have 5 minutes left." ("1 minute").
std::string TimeWarningText(int minutes_left);

} // namespace door
