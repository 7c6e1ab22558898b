// The line editor with the prompt's fields one by one, for the editor and its tests and fuzz
// driver; the door asks through GetInput with a Prompt.
#pragma once

#include "door/terminal/input.h"

#include <cstdint>
#include <string_view>

namespace door {

// GetInput with the prompt's fields one by one (auto_enter and echo: nonzero is on).
void GetInput(Door& door, int max_length, std::int32_t timeout, int input_fg, int input_bg,
              int auto_enter, std::string_view prompt, int prompt_fg, int prompt_bg, int row,
              int col, int echo);

} // namespace door
