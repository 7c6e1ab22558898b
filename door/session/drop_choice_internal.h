// Whether a file of the name is there as the drop-file check looks for it, for the check and its
// tests.
#pragma once

#include "door/session/drop_choice.h"

#include <string_view>

namespace door {

bool FileExists(Door& door, std::string_view name);

} // namespace door
