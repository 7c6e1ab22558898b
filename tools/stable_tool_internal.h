// The text source's reader and writer, for the tool and its tests.
#pragma once

#include "game/game_state.h"
#include "tools/stable_tool.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One horse line of a text source (without its line end); nothing and a reason when it is bad.
std::optional<game::HorseRecord> ParseHorseLine(std::string_view line, std::string& reason);

struct SourceProblem {
  int line = 0; // from 1
  std::string reason;
};

struct StableSource {
  std::vector<game::HorseRecord> horses;
  std::vector<SourceProblem> problems;
};

// A whole text source: every horse line, and every bad line with its number and reason
// (duplicate names included). Too few horses is a problem of line 0.
StableSource ParseStableSource(std::string_view text);

// A record as a line of the text source (UTF-8), so that a stable can be edited and written
// back: ParseHorseLine(HorseLine(r)) gives r again.
std::string HorseLine(const game::HorseRecord& horse);

} // namespace tools
