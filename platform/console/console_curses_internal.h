// The pure pieces of the curses console, kept apart from curses so that tests can check them:
// how a PC text attribute is shown with the terminal's colours, and how the terminal's keys
// become the PC's key strings (one character, or a zero byte and the scan code).
#pragma once

#include <deque>
#include <string>

namespace platform::console_curses {

// What the terminal can show.
enum class ColourDepth {
  kNone,    // no colour: bold for bright, reverse for dark text on a background
  kEight,   // 8 colours: bright foregrounds are bold
  kSixteen, // 16 colours: bright foregrounds are colours 8-15
};

ColourDepth DepthFor(bool has_colours, int colours, int colour_pairs);

// The curses colour number (ANSI order, 8-15 bright) of a PC colour 0..15 (CGA order).
int CursesColour(int pc_colour);

// How one attribute byte is drawn: a colour pair and the flags that go with it. Pair 0 is
// light grey on black, the PC's normal colour.
struct Look {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Look&) const = default;
};
Look LookFor(unsigned char pc_attr, ColourDepth depth);
// The number of colour pairs the depth uses (pairs 0 to Pairs - 1).
int Pairs(ColourDepth depth);

// The PC key for a curses function key code (KEY_UP, KEY_F(10), KEY_BACKSPACE, ...); empty for
// keys the PC keyboard of the door does not have.
std::string PcKeyForKeyCode(int key_code);
// The PC key for a typed character (Unicode); empty when code page 437 has no such character.
std::string PcKeyForCharacter(char32_t ch);
// The PC key of Alt with a letter or digit; empty for other characters.
std::string PcAltKey(char32_t ch);

// Puts the terminal's input events together into PC keys. Alt arrives as ESC followed by the
// key; a lone ESC is told apart by what follows: nothing (the input ran dry after waiting the
// escape delay), or a key that has no Alt form.
class KeyAssembler {
public:
  // A character; then a function key code; then "no more input for now".
  void Character(char32_t ch);
  void FunctionKey(int key_code);
  void InputEnded();
  // True while an ESC waits for the key after it.
  bool EscapePending() const { return escape_pending_; }
  // The next finished key, or empty.
  std::string Take();
  bool HasKey() const { return !keys_.empty(); }

private:
  void Push(std::string key);
  bool escape_pending_ = false;
  std::deque<std::string> keys_;
};

} // namespace platform::console_curses
