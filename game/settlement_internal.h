// The race's ownership test, for the settlement and its tests.
#pragma once

#include "game/settlement.h"

#include <string_view>

namespace game {

// The race's test of ownership, for the double win: the owner field (20 characters as stored) is
// UserName fitted to 20, exactly, letter case included.
bool OwnerFieldIsName(std::string_view owner_field, std::string_view user_name);

} // namespace game
