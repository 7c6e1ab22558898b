// One horse record decoded, for the stable file's parser and its tests; other code reads the
// stable whole (ParseStable).
#pragma once

#include "game/stable_file.h"

#include <string_view>

namespace game {

// `bytes` holds at least one whole record; the first is decoded.
HorseRecord DecodeHorseRecord(std::string_view bytes);

} // namespace game
