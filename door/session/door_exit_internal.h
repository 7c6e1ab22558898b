// The error screen's text of a code, for the door's ends and their tests.
#pragma once

#include "door/session/door_exit.h"

#include <string_view>

namespace door {

// The text shown for a run-time error code ("File not found"; "Undefined error" for codes
// outside the table).
std::string_view ErrorText(int error_code);

} // namespace door
