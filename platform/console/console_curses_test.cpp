// Tests of the curses console's colours and keys, and of the console on a real terminal.
#include "platform/console/console_curses_internal.h"

#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <ncursesw/curses.h>

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform::console_curses {
namespace {

// Checks the translation of PC colours and terminal keys against tables of expected results, then
// runs a whole console on a pseudo-terminal. The key assembler is fed its events directly, so its
// ESC cases do not depend on timing. In the pseudo-terminal tests the console holds the slave end,
// while the test types into the master end and reads back what curses drew. That output has to be
// drained, both to keep curses from blocking and to start a comparison from nothing.
TEST(ConsoleCursesColours, PcColoursBecomeTerminalColours) {
  // PC order black, blue, green, cyan, red, magenta, brown, grey; then the bright ones.
  const int expected[16] = {COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,      COLOR_CYAN,
                            COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,     COLOR_WHITE,
                            8 + COLOR_BLACK, 8 + COLOR_BLUE,    8 + COLOR_GREEN,  8 + COLOR_CYAN,
                            8 + COLOR_RED,   8 + COLOR_MAGENTA, 8 + COLOR_YELLOW, 8 + COLOR_WHITE};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(CursesColour(pc), expected[pc]) << pc;
  }
}

// Both limits must be met: sixteen colours need 16 x 8 = 128 pairs and eight need 8 x 8 = 64. So
// 16 colours with 64 pairs fall back to kEight, and 63 pairs leave no colour at all.
TEST(ConsoleCursesColours, DepthFollowsWhatTheTerminalOffers) {
  EXPECT_EQ(DepthFor(false, 256, 65536), ColourDepth::kNone);
  EXPECT_EQ(DepthFor(true, 256, 65536), ColourDepth::kSixteen);
  EXPECT_EQ(DepthFor(true, 16, 256), ColourDepth::kSixteen);
  EXPECT_EQ(DepthFor(true, 16, 64), ColourDepth::kEight); // too few pairs for 16 x 8
  EXPECT_EQ(DepthFor(true, 8, 64), ColourDepth::kEight);  // xterm-color
  EXPECT_EQ(DepthFor(true, 8, 63), ColourDepth::kNone);
}

TEST(ConsoleCursesColours, AttributesLook) {
  struct Case {
    const char* name;
    unsigned char attr;
    ColourDepth depth;
    Look look;
  };
  // The low four bits are the foreground, the next three the background and the top bit blink.
  // 0x4F is 15 on 4, pair 4 * 16 + 15 = 79, and 0xCF adds only the blink. With 8 colours 0x1E is
  // 14 on 1: pair 1 * 8 + 6 = 14, and the lost bright bit becomes bold. Pairs 0 and 7 change
  // places, because pair 0 is the terminal's grey on black.
  const Case cases[] = {
      {"grey on black is the default pair", 0x07, ColourDepth::kSixteen, {0, false, false, false}},
      {"black on black takes pair 7", 0x00, ColourDepth::kSixteen, {7, false, false, false}},
      {"bright white on red", 0x4F, ColourDepth::kSixteen, {4 * 16 + 15, false, false, false}},
      {"blinking bright white on red", 0xCF, ColourDepth::kSixteen, {79, false, true, false}},
      {"yellow on blue, 8 colours: bold brown",
       0x1E,
       ColourDepth::kEight,
       {14, true, false, false}},
      {"bright white on black, 8 colours", 0x0F, ColourDepth::kEight, {0, true, false, false}},
      {"black on grey, 8 colours", 0x70, ColourDepth::kEight, {56, false, false, false}},
      {"black on grey, no colour: reverse", 0x70, ColourDepth::kNone, {0, false, false, true}},
      {"blinking bright, no colour", 0x8E, ColourDepth::kNone, {0, true, true, false}},
      {"white on blue, no colour: normal", 0x17, ColourDepth::kNone, {0, false, false, false}},
      {"black on red, no colour: reverse", 0x40, ColourDepth::kNone, {0, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookFor(c.attr, c.depth), c.look);
  }
}

TEST(ConsoleCursesColours, EveryAttributeHasItsOwnPairWithinRange) {
  // kNone is left out because LookFor gives it pair 0 for every attribute.
  for (ColourDepth depth : {ColourDepth::kEight, ColourDepth::kSixteen}) {
    // One slot for each pair, holding the colours that claimed it, or -1 while it is free. Two
    // colour combinations on one pair would make init_pair overwrite the first.
    std::vector<int> owner(static_cast<std::size_t>(Pairs(depth)), -1);
    const int foregrounds = depth == ColourDepth::kSixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        const int pair = LookFor(static_cast<unsigned char>(bg << 4 | fg), depth).pair;
        // The range is asserted, not just expected, because pair is an index into owner below.
        ASSERT_GE(pair, 0);
        ASSERT_LT(pair, Pairs(depth));
        EXPECT_EQ(owner[static_cast<std::size_t>(pair)], -1) << fg << " on " << bg;
        owner[static_cast<std::size_t>(pair)] = bg << 4 | fg;
      }
    }
  }
}

// A key the PC table lacks, such as KEY_MOUSE or F20, gives an empty string, which KeyAssembler
// drops instead of queueing.
TEST(ConsoleCursesKeys, FunctionKeysBecomeScanCodes) {
  struct Case {
    int key_code;
    std::string pc_key;
  };
  const Case cases[] = {
      {KEY_UP, ExtendedKey(scan::kUp)},
      {KEY_DOWN, ExtendedKey(scan::kDown)},
      {KEY_LEFT, ExtendedKey(scan::kLeft)},
      {KEY_RIGHT, ExtendedKey(scan::kRight)},
      {KEY_HOME, ExtendedKey(scan::kHome)},
      {KEY_F(1), ExtendedKey(0x3B)},
      {KEY_F(3), ExtendedKey(scan::kF3)},
      {KEY_F(10), ExtendedKey(scan::kF10)},
      {KEY_BACKSPACE, "\b"},
      {KEY_ENTER, "\r"},
      {KEY_DC, ExtendedKey(0x53)},
      {KEY_MOUSE, ""},
      {KEY_F(20), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyForKeyCode(c.key_code), c.pc_key) << c.key_code;
  }
}

// Enter may arrive as CR or LF and Backspace as 0x7F or 8, and each pair becomes one PC key. The
// euro sign is not in code page 437, and a zero byte would read as the start of an extended key,
// so both give nothing.
TEST(ConsoleCursesKeys, CharactersBecomeTheirCodePageByte) {
  struct Case {
    char32_t ch;
    std::string pc_key;
  };
  const Case cases[] = {
      {U'a', "a"}, {U'\r', "\r"},  {U'\n', "\r"},  {0x7F, "\b"}, {U'\b', "\b"}, {27, "\x1b"},
      {3, "\x03"}, {U'é', "\x82"}, {U'½', "\xAB"}, {U'€', ""},   {0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyForCharacter(c.ch), c.pc_key) << static_cast<int>(c.ch);
  }
}

// Letters ignore case and follow the keyboard's layout, not the alphabet. Digits run from 0x78 for
// 1 to 0x80 for 9, with 0 after them at 0x81. The empty answer for '[' tells the assembler that an
// ESC before it was a key of its own.
TEST(ConsoleCursesKeys, AltKeys) {
  EXPECT_EQ(PcAltKey(U'x'), ExtendedKey(scan::kAltX));
  EXPECT_EQ(PcAltKey(U'X'), ExtendedKey(scan::kAltX));
  EXPECT_EQ(PcAltKey(U'n'), ExtendedKey(scan::kAltN));
  EXPECT_EQ(PcAltKey(U'q'), ExtendedKey(0x10));
  EXPECT_EQ(PcAltKey(U'1'), ExtendedKey(0x78));
  EXPECT_EQ(PcAltKey(U'0'), ExtendedKey(0x81));
  EXPECT_EQ(PcAltKey(U'['), "");
}

TEST(ConsoleCursesKeys, AssemblerTellsEscapeFromAlt) {
  struct Event {
    enum Kind { kChar, kKey, kEnd } kind;
    int value = 0;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> keys;
  };
  const std::string esc = "\x1b";
  // In ESC ESC n the second ESC has no Alt form, so the first is released as a key and the second
  // waits in its place, where n turns it into Alt-N. An ESC without a kEnd event stays pending and
  // gives no key yet.
  const Case cases[] = {
      {"ESC then x is Alt-X", {{Event::kChar, 27}, {Event::kChar, 'x'}}, {ExtendedKey(0x2D)}},
      {"ESC alone", {{Event::kChar, 27}, {Event::kEnd}}, {esc}},
      {"ESC with nothing after waits", {{Event::kChar, 27}}, {}},
      {"ESC ESC then end", {{Event::kChar, 27}, {Event::kChar, 27}, {Event::kEnd}}, {esc, esc}},
      {"ESC ESC n is ESC and Alt-N",
       {{Event::kChar, 27}, {Event::kChar, 27}, {Event::kChar, 'n'}},
       {esc, ExtendedKey(scan::kAltN)}},
      {"ESC then a key without Alt form", {{Event::kChar, 27}, {Event::kChar, '['}}, {esc, "["}},
      {"ESC then a function key",
       {{Event::kChar, 27}, {Event::kKey, KEY_UP}},
       {esc, ExtendedKey(scan::kUp)}},
      {"plain text", {{Event::kChar, 'h'}, {Event::kChar, 'i'}, {Event::kEnd}}, {"h", "i"}},
      {"unknown keys give nothing", {{Event::kKey, KEY_MOUSE}, {Event::kChar, 0x20AC}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyAssembler assembler;
    for (const Event& e : c.events) {
      if (e.kind == Event::kChar) {
        assembler.Character(static_cast<char32_t>(e.value));
      } else if (e.kind == Event::kKey) {
        assembler.FunctionKey(e.value);
      } else {
        assembler.InputEnded();
      }
    }
    std::vector<std::string> keys;
    while (assembler.HasKey()) {
      keys.push_back(assembler.Take());
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(assembler.Take(), "");
  }
}

} // namespace
} // namespace platform::console_curses

namespace platform {

// The whole console on a pseudo-terminal: keys typed at the far end arrive as PC keys, and the
// descriptors that are no terminal give a headless console.
namespace {

// Opens a fresh curses console for each test, with the same slave descriptor for input and output.
class PtyConsole : public ::testing::Test {
protected:
  void SetUp() override {
    local_ = OpenLocalConsole(terminal_.slave, terminal_.slave);
    ASSERT_TRUE(local_.console->HasTerminal());
    // The console draws the full screen as it opens; that output must not be mistaken for a test's
    // own.
    Drain();
  }
  // Frees the curses terminal while the pseudo-terminal is still open, since closing the console
  // writes its last rows there. Only one curses terminal may live in a process, so the next test
  // could not open its own otherwise.
  void TearDown() override { local_ = {}; }
  // Reads what curses sent to the terminal so that its output never blocks.
  std::string Drain() const { return terminal_.Drain(); }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(terminal_.master, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // The keys that arrive, waiting on the descriptor as the idle loop does.
  std::vector<std::string> Keys(std::size_t count) {
    std::vector<std::string> keys;
    // Gives up after 100 waits of 20 ms, about two seconds, so a missing key fails the comparison
    // instead of hanging the test.
    for (int tries = 0; tries < 100 && keys.size() < count; ++tries) {
      pollfd fd{local_.keyboard->WaitDescriptor(), POLLIN, 0};
      poll(&fd, 1, 20);
      // Reads until no key is left, because keys already in curses's own buffer would not wake
      // poll(). The result can therefore hold more than count keys.
      for (std::string key = local_.keyboard->ReadKey(); !key.empty();
           key = local_.keyboard->ReadKey()) {
        keys.push_back(key);
      }
    }
    return keys;
  }
  testing::ConsoleTerminal terminal_;
  LocalConsole local_;
};

TEST_F(PtyConsole, KeysArriveAsPcKeys) {
  Type("a\r\x7f");
  Type("\x1bOA");   // Up, as xterm sends it in keypad mode
  Type("\x1b[21~"); // F10
  Type("\x1bx");
  EXPECT_EQ(Keys(6), (std::vector<std::string>{"a", "\r", "\b", ExtendedKey(scan::kUp),
                                               ExtendedKey(scan::kF10), ExtendedKey(scan::kAltX)}));
  // Typed only after the earlier keys were read, with nothing behind it, so the next read runs dry
  // and the ESC comes out alone.
  Type("\x1b");
  EXPECT_EQ(Keys(1), (std::vector<std::string>{"\x1b"}));
  EXPECT_EQ(local_.keyboard->ReadKey(), "");
}

TEST_F(PtyConsole, DrawsOnlyWhatChanged) {
  ScreenModel& screen = local_.console->Screen();
  // Moves to row 5, column 10 and writes in yellow on blue. Byte 0xDB is the full block of code
  // page 437, which must reach the terminal as the Unicode character.
  screen.Write("\x1b[5;10f\x1b[1;33;44mHello \xdb");
  local_.console->Refresh();
  const std::string first = Drain();
  EXPECT_NE(first.find("Hello █"), std::string::npos);
  // The model has not changed since the last draw, so not even a cursor move may be sent.
  local_.console->Refresh();
  EXPECT_EQ(Drain(), "");
}

// A pipe fails the isatty() check, so curses is never started. The descriptor -1 tells the idle
// wait that there is no keyboard to watch.
TEST(ConsoleOpen, NoTerminalGivesAHeadlessConsole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LocalConsole local = OpenLocalConsole(fds[0], fds[1]);
  EXPECT_FALSE(local.console->HasTerminal());
  EXPECT_EQ(local.keyboard->WaitDescriptor(), -1);
  EXPECT_EQ(local.keyboard->ReadKey(), "");
  close(fds[0]);
  close(fds[1]);
}

} // namespace
} // namespace platform
