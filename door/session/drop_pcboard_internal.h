// The USERS.SYS record sizes by version and the PCBoard expiry day count, for the PCBoard readers
// and writers and their tests.
#pragma once

#include "door/session/drop_pcboard.h"

#include <cstddef>
#include <string_view>

namespace door {

inline constexpr std::size_t kUsersSysShortSize = 258; // version below 1500
inline constexpr std::size_t kUsersSysLongSize = 285;  // version 1500 and later: alias part
inline constexpr int kUsersSysLongVersion = 1500;

// The record length USERS.SYS has for its version word (the first two bytes of the file).
std::size_t UsersSysSize(int version);

// Days from the end of 1899 (365.25-day years) of a YYMMDD date.
int ExpireDayNumber(std::string_view yymmdd);

} // namespace door
