// The demonstration screen. Rows 1 to 8 carry the large title (local screen only), rows 9 to 19
// the main menu box and its shadow, rows 20 to 23 coloured coded text. Rows and columns count
// from 1.
#include "door/terminal/demonstration.h"

#include "door/terminal/screen_primitives.h"
#include "door/terminal/show_text.h"
#include "platform/cp437.h"

#include <array>
#include <string>
#include <string_view>

namespace door {

namespace {

// The menu's lines inside the box: the bright white code letter is the key to press.
constexpr std::array<std::string_view, 6> kMenu = {
    "}P}lay the races", "}B}uy a horse at auction", "}S}cores of the top ten",
    "}I}nstructions",   "}A}bout the game",         "}Q}uit to the BBS",
};

// A racetrack rail in every colour code, dim and bright: "*" before a code picks the dim colour.
std::string Rail(std::string_view glyphs) {
  constexpr std::string_view kCodes = "~`@^|{}";
  std::string rail;
  for (const char code : kCodes) {
    rail += '*';
    rail += code;
    rail += glyphs;
    rail += code;
    rail += code;
    rail += glyphs;
    rail += code;
  }
  return rail;
}

} // namespace

void DrawDemonstration(Door &door) {
  ClearScreen(door, 0);
  BigText(door, "RACELOT", "", 1, 13, PackAttribute(14, 0));
  BOXIT(door, 9, 25, 18, 53, 2, 15, 4, 15, 4, 32, 0, "Main Menu", 0, 7);
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    ShowText(door, kMenu[i], 7, 4, 0, 0, 11 + static_cast<int>(i), 29, 0, 0, 0, 1);
  }
  ShowText(door, Rail("▄▄▄▄▄"_cp437), 7, 0, 0, 0, 20, 0, 0, 1, 0, 1);
  ShowText(door, Rail("▀▀▀▀▀"_cp437), 7, 0, 0, 0, 21, 0, 0, 1, 0, 1);
  ShowText(door,
           std::string("░▒▓█"_cp437) + " %^And they're off!^  *@Flying Fortune@ leads by a " +
               "{nose{ " + std::string("█▓▒░"_cp437),
           7, 0, 0, 0, 22, 0, 0, 1, 0, 1);
  ShowText(door, "*}A demonstration of the door's screen routines}", 7, 0, 0, 0, 23, 0, 0, 1, 0, 1);
}

} // namespace door
