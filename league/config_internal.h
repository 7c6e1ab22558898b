// The configuration's limits and its reader of lines, for LoadLeagueConfig and the league's tests.
#pragma once

#include "league/config.h"

#include <string>
#include <vector>

namespace league {

// Board numbers fit the three base-36 letters of a packet's file name.
inline constexpr int kMaxBoard = 36 * 36 * 36 - 1;

// The configuration of the file's lines, as LoadLeagueConfig reads it.
ConfigResult ParseLeagueConfig(const std::vector<std::string>& lines, ConfigNeed need);

} // namespace league
