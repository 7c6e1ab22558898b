// A screen that shows off the door's drawing routines: the large title, the main menu box with
// its shadow, coloured coded text and half-block glyphs. It stands in for the game's title
// screen in a local session until the game is there.
#pragma once

#include "door/terminal/door.h"

namespace door {

void DrawDemonstration(Door &door);

} // namespace door
