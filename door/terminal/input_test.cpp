// Tests of key decoding and the line editor behind GetInput.
#include "door/terminal/input_internal.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {
namespace {

using platform::ExtendedKey;
namespace scan = platform::scan;

// A remote caller with an hour left, the cursor at the start of row 3.
struct InputTest : ::testing::Test {
  testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  InputTest() {
    t.session.terminal.CursorRow = 3;
    t.session.terminal.CursorCol = 1;
  }
  // Row and column 0 with an empty prompt keep the tracked cursor, so a second Read in the same
  // test starts where the first one left it.
  void Read(int max_length, int auto_enter, int echo = 1, std::int32_t timeout = 0) {
    GetInput(t.door, max_length, timeout, 14, 0, auto_enter, "", 11, 0, 0, 0, echo);
  }
  // Searches all that was sent to the link since `sent` was last cleared. Each search resumes one
  // byte after the last match, so overlapping matches count too.
  long Count(const std::string& what) const {
    long n = 0;
    for (auto at = t.link.sent.find(what); at != std::string::npos;
         at = t.link.sent.find(what, at + 1)) {
      ++n;
    }
    return n;
  }
};

// An extended key is a zero byte followed by its scan code, so Up gives 0 | 0x48 << 8 = 0x4800. A
// plain key has no second byte and keeps its own value, and an empty key gives 0.
TEST(DecodeKeyTest, FirstTwoBytesLittleEndian) {
  struct Case {
    std::string key;
    int code;
  } cases[] = {
      {"a", 'a'},
      {"\x7f", 127},
      {ExtendedKey(scan::kUp), 0x4800},
      {ExtendedKey(scan::kF10), 0x4400},
      {ExtendedKey(scan::kAltX), 0x2D00},
      {"", 0},
  };
  for (const auto& c : cases) {
    SessionInfo session;
    DecodeKey(session, c.key);
    EXPECT_EQ(session.terminal.LastKeyCode, c.code) << static_cast<int>(c.key.size());
  }
}

// Editing scripts: what the caller (remote) and the sysop (local) type, all at once.
TEST_F(InputTest, EditorScripts) {
  struct Case {
    const char* name;
    int max_length;
    int auto_enter;
    std::string remote;
    std::string local;
    bool use_fossil;
    std::string expected;
    // How many bell bytes the script must send to the caller. Refused keys share one bell while
    // they fall within 500 ms of it.
    long bells;
  } cases[] = {
      {"one key returns at once with auto-enter", 1, 1, "xy", "", false, "x", 0},
      {"Enter alone gives an empty line", 1, 1, "\r", "", false, "", 0},
      {"the sixth of five rings the bell", 5, 0, "abcdef\r", "", false, "abcde", 1},
      {"a paste past the limit rings once", 5, 0, "abcde" + std::string(5000, 'x') + "\r", "",
       false, "abcde", 1},
      {"no limit at zero", 0, 0, "abcdefghij\r", "", false, "abcdefghij", 0},
      {"backspace erases", 0, 0, "abc\b\bd\r", "", false, "ad", 0},
      {"backspace on an empty line does nothing", 0, 0, "\bx\r", "", false, "x", 0},
      {"above 127 refused", 0, 0, "a\xe9\xff\r", "", false, "a", 0},
      // PuTTY, xterm and most TELNET clients send DEL for Backspace.
      {"the caller's DEL erases", 0, 0,
       "15\x7f"
       "0\r",
       "", false, "10", 0},
      {"the sysop's DEL erases", 0, 0, "",
       "15\x7f"
       "0\r",
       false, "10", 0},
      {"sysop's characters above 127 refused", 0, 0, "",
       "b\x80"
       "c\r",
       false, "bc", 0},
      {"control characters ignored", 0, 0, "a\x01\x1b\tb\r", "", false, "ab", 0},
      {"colour codes kept literally", 0, 0, "}Q}uit\r", "", false, "}Q}uit", 0},
      {"FOSSIL caller cannot type *", 0, 0, "a*b\r", "", true, "ab", 0},
      {"a serial caller can", 0, 0, "a*b\r", "", false, "a*b", 0},
      {"the sysop can type * with FOSSIL", 0, 0, "", "a*b\r", true, "a*b", 0},
      {"a caller's key in the sysop's pass is lost", 0, 0, "x", "y\r", false, "y", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripts share one door, so without this the bells of earlier scripts would be counted
    // again.
    t.link.sent.clear();
    t.session.connection.UseFossil = c.use_fossil;
    // Both sides are queued before the read, and a pass takes one byte from the link and one key
    // from the keyboard. With "x" against "y\r" the first pass sees both letters and keeps the
    // sysop's, and the second sees Enter, which leaves "y".
    t.link.Receive(c.remote);
    t.keyboard.TypeText(c.local);
    Read(c.max_length, c.auto_enter);
    EXPECT_EQ(t.session.terminal.LastInput, c.expected);
    EXPECT_EQ(Count("\a"), c.bells);
    // Nothing of one script may be left over for the next.
    while (t.link.ReadChar() != 0) {
    }
    // An auto-enter script stops reading early: "xy" with a limit of 1 returns after the x and
    // leaves the y queued.
    while (!t.keyboard.ReadKey().empty()) {
    }
  }
}

TEST_F(InputTest, BackspaceErasesOnBothScreens) {
  t.link.Receive("ab\b\r");
  Read(0, 0);
  EXPECT_EQ(Count("\b \b"), 1);
  EXPECT_EQ(t.door.screen().RowText(3).substr(0, 2), "a ");
}

// The echo calls Show without `codes`, so a brace typed by the caller is drawn as text even with
// colour on.
TEST_F(InputTest, EchoShowsCodeCharactersLiterally) {
  t.session.terminal.ColorOn = true;
  t.link.Receive("a}b\r");
  Read(0, 0);
  EXPECT_EQ(t.session.terminal.LastInput, "a}b");
  EXPECT_EQ(t.door.screen().RowText(3).substr(0, 3), "a}b");
}

// With echo off the character skips Show but is still added to LastInput, so the text must be
// missing from both the link and the local screen.
TEST_F(InputTest, BlindReadShowsNothing) {
  t.link.Receive("secret\r");
  Read(0, 0, /*echo=*/0);
  EXPECT_EQ(t.session.terminal.LastInput, "secret");
  EXPECT_EQ(t.link.sent.find("secret"), std::string::npos);
  EXPECT_EQ(t.door.screen().RowText(3).find("secret"), std::string::npos);
}

TEST_F(InputTest, FinishMovesToANewLineUnlessAskedNotTo) {
  t.link.Receive("a\r");
  Read(0, 0);
  EXPECT_EQ(t.session.terminal.CursorRow, 4);
  EXPECT_EQ(t.session.terminal.CursorCol, 1);

  // The flag holds for one read: Finish clears it instead of moving to a new line, so the cursor
  // stays in row 4.
  t.session.terminal.NoFinalNewLine = true;
  t.link.Receive("b\r");
  Read(0, 0);
  EXPECT_EQ(t.session.terminal.LastInput, "b");
  EXPECT_EQ(t.session.terminal.CursorRow, 4);
  EXPECT_FALSE(t.session.terminal.NoFinalNewLine);
}

TEST_F(InputTest, TimeOutCountsFromEntryAndReturnsMinusOneWithoutLineBreak) {
  // A key typed meanwhile does not extend the time-out.
  t.link.Receive("a", 30000);
  const std::int64_t start = t.clock.MonotonicMs();
  Read(0, 0, 1, 60);
  EXPECT_EQ(t.session.terminal.LastInput, "-1");
  const std::int64_t waited = t.clock.MonotonicMs() - start;
  // Elapsed whole seconds must exceed the time-out, not just reach it, so a limit of 60 ends the
  // read in second 61.
  EXPECT_GE(waited, 61000);
  EXPECT_LT(waited, 62000);
  // The time-out returns without calling Finish, which is what would send the line break.
  EXPECT_EQ(t.link.sent.find("\r\n"), std::string::npos);
  EXPECT_EQ(t.session.terminal.CursorRow, 3);
}

TEST_F(InputTest, TimeOutRunsOnAcrossMidnight) {
  t.clock.Set({1994, 1, 28, 23, 59, 30});
  // The session's minutes are moved along with the clock, to minute 1439 of the day.
  t.session.time.StartMinute = t.session.time.LogonMinute = 23 * 60 + 59;
  Read(0, 0, 1, 60);
  EXPECT_EQ(t.session.terminal.LastInput, "-1");
  const auto now = t.clock.Now();
  // The read starts at second 86370 and ends at second 31. 31 - 86370 is negative, so a day is
  // added: -86339 + 86400 = 61, the first value above 60.
  EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, 31);
}

// In a steady run with exact waits, a second takes one wait of 925 ms and three of 25 ms, so four
// wake-ups. The first wait is that short because a second's start is taken from the last pass that
// saw the old second, 25 ms early.
TEST_F(InputTest, IdleLoopSleepsInsteadOfSpinning) {
  Read(0, 0, 1, 60);
  // A few wake-ups a second at most, and one at least in every second.
  EXPECT_LE(t.clock.idle_waits, 61 * 5);
  EXPECT_GE(t.clock.idle_waits, 61);
}

TEST_F(InputTest, CallerEscapeSequencesAreNeitherTextNorSysopKeys) {
  struct Case {
    const char* name;
    std::string remote;
    std::vector<std::string> local;
    std::string expected;
    int adjust;
  } cases[] = {
      {"ANSI cursor up from the caller", "\x1b[A\r", {}, "", 0},
      {"zero byte and scan code from the caller", std::string("\0H\r", 3), {}, "H", 0},
      {"the sysop's own Up arrow", "", {ExtendedKey(scan::kUp), "\r"}, "", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Up from the sysop changes this by -5, so it is cleared to let each case show only its own
    // effect.
    t.session.time.SysopTimeAdjust = 0;
    t.link.Receive(c.remote);
    for (const auto& key : c.local) {
      // Each element is typed as one whole key. Up must arrive as its two bytes together, because
      // the editor takes the first byte (0) as no text and decodes the pair as a sysop key.
      t.keyboard.Type(key);
    }
    Read(0, 0);
    EXPECT_EQ(t.session.terminal.LastInput, c.expected);
    EXPECT_EQ(t.session.time.SysopTimeAdjust, c.adjust);
  }
}

TEST_F(InputTest, CallerKeySequencesInsideALineAreIgnoredWhole) {
  struct Case {
    const char* name;
    std::string remote;
    std::string expected;
  } cases[] = {
      {"Left inside a number", "4\x1b[D5\r", "45"},
      {"Right, Up, Down", "4\x1b[C\x1b[A\x1b[B5\r", "45"},
      {"application cursor keys", "4\x1bOD\x1bOA5\r", "45"},
      {"Delete, Home and F5 with parameters", "4\x1b[3~\x1b[1~\x1b[15~5\r", "45"},
      {"a modified arrow", "4\x1b[1;5D5\r", "45"},
      {"a late cursor-position answer", "4\x1b[24;80R5\r", "45"},
      {"Enter inside an unfinished sequence is Enter", "4\x1b[\r", "4"},
      {"ESC then an ordinary key", "4\x1bx5\r", "4x5"},
  };
  // Both ways must give the same line, since the sequence state is kept between passes and not
  // looked up in a buffer.
  for (const bool byte_by_byte : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byte_by_byte ? ", byte by byte" : ", whole"));
      if (byte_by_byte) {
        // A terminal on a slow line: each byte well after the one before it, within the gap.
        for (std::size_t i = 0; i < c.remote.size(); ++i) {
          // The 500 ms limit applies between neighbouring bytes, not to the whole sequence. The
          // cursor-position answer takes 7 * 120 = 840 ms from its ESC to its R and is still one
          // key.
          t.link.Receive(c.remote.substr(i, 1), static_cast<std::int64_t>(i) * 120);
        }
      } else {
        t.link.Receive(c.remote);
      }
      Read(0, 0);
      EXPECT_EQ(t.session.terminal.LastInput, c.expected);
      EXPECT_EQ(t.session.time.SysopTimeAdjust, 0);
      while (t.link.ReadChar() != 0) {
      }
    }
  }
}

TEST_F(InputTest, ALoneEscapeSwallowsNothingTypedAfterIt) {
  t.link.Receive("\x1b");
  // 2000 ms after the ESC is past the 500 ms gap, so the state falls back to text and "[" is kept
  // as a typed character instead of opening a sequence.
  t.link.Receive("[5", 2000);
  t.link.Receive("0\r", 2100);
  Read(0, 0);
  EXPECT_EQ(t.session.terminal.LastInput, "[50");
}

TEST_F(InputTest, EnterAsTerminalsSendItIsOneEnter) {
  // CR, CR LF (most terminals), CR NUL (TELNET clients): each ends one line and no more.
  using namespace std::string_literals;
  // The `s` suffix keeps the zero byte at the end, which a plain C string would drop. "56" stands
  // in a separate literal because "\056" would be read as one octal escape. The LF left after the
  // first CR meets the next read, which ignores it as a control character.
  t.link.Receive("12\r\n34\r\0"s + "56\r");
  for (const char* expected : {"12", "34", "56"}) {
    Read(0, 0);
    EXPECT_EQ(t.session.terminal.LastInput, expected);
  }
}

// Word wrap: 75 letters and a word typed past column 79 move the word to the next row.
struct WrapTest : InputTest {
  // 76 characters fill columns 1 to 76, so "abc" ends in column 79 and puts the cursor on column
  // 80, where WordWrap acts. It moves "abc" to the next row, and the "d" is typed there.
  const std::string head = std::string(75, 'x') + " ";
  void TypeHeadAndWord() { t.link.Receive(head + "abcd"); }
};

TEST_F(WrapTest, LongLineMovesLastWordToNextRow) {
  TypeHeadAndWord();
  t.link.Receive("\r");
  // With no length limit auto-enter has nothing to act on, so the Enter is still needed to end the
  // line.
  Read(0, 1);
  EXPECT_EQ(t.session.terminal.LastInput, head + "abcd");
  EXPECT_EQ(t.door.screen().RowText(3), head + std::string(4, ' '));
  EXPECT_EQ(t.door.screen().RowText(4).substr(0, 5), "abcd ");
}

// The fourth backspace empties row 4, which brings the wrapped row back as the line being edited.
// The cursor goes to 76 + entry column 1 = 77 in row 3, and the Z lands there.
TEST_F(WrapTest, BackspaceOverFirstCharacterOfRowGoesBackUp) {
  TypeHeadAndWord();
  t.link.Receive("\b\b\b\b");
  t.link.Receive("Z\r");
  Read(0, 1);
  // The blank at which the row wrapped came back with it.
  EXPECT_EQ(t.session.terminal.LastInput, head + "Z");
  EXPECT_EQ(t.door.screen().RowText(3).substr(74, 4), "x Z ");
  EXPECT_EQ(t.door.screen().RowText(4).substr(0, 4), "    ");
}

TEST_F(WrapTest, MaximumLengthCountsWrappedRows) {
  TypeHeadAndWord();
  // The limit is 79 and is reached by the "c", the same key that wraps the row. Length() then adds
  // 76 wrapped characters to the 3 on the new row; counting the new row alone would let the "d"
  // in.
  Read(static_cast<int>(head.size()) + 3, 1);
  EXPECT_EQ(t.session.terminal.LastInput, head + "abc");
}

TEST_F(WrapTest, TwentyFirstRowKeepsEveryCharacter) {
  // 25 rows of words: the wrap stops after 20 rows but the line keeps everything typed.
  std::string text;
  // Each row keeps 15 words (75 characters), as the 16th reaches column 79 and moves down. Twenty
  // rows take 300 of the 400 words, and the other 100 stay in LastInput unwrapped until Finish
  // joins it all.
  for (int i = 0; i < 25 * 16; ++i) {
    text += "word ";
  }
  t.link.Receive(text + "end\r");
  Read(0, 1);
  EXPECT_EQ(t.session.terminal.LastInput, text + "end");
}

// GetInput by named fields reads and shows as the positional call does: a prompt at a place in
// its colours, the typed line in the input colours, auto-enter and echo where they belong.
TEST(GetInputByNamedFields, EachFieldReachesItsPlace) {
  struct NamedCase {
    const char* name;
    int max_length;
    bool auto_enter;
    bool echo;
  };
  const NamedCase cases[] = {
      {"a full line ends by itself", 2, true, true},
      {"a full line waits for Enter", 2, false, true},
      {"no echo", 4, false, false},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDoor named;
    testing::TestDoor positional;
    // Both doors get the same session times, so any difference in the results comes from how the
    // arguments were passed.
    for (testing::TestDoor* t : {&named, &positional}) {
      t->session.time.LogonMinutesLeft = t->session.time.MinutesLeft = 60;
      t->session.time.StartMinute = t->session.time.LogonMinute = 14 * 60 + 5;
    }
    // Three digits go past the limit of 2: with auto-enter the read ends after "12", without it
    // the "3" is refused with a bell and Enter ends the line. The limit of 4 is not reached.
    named.link.Receive("123\r");
    positional.link.Receive("123\r");
    GetInput(named.door, {.max_length = c.max_length,
                          .timeout = 30,
                          .input_fg = 14,
                          .input_bg = 1,
                          .auto_enter = c.auto_enter,
                          .text = "Bet }?} ",
                          .prompt_fg = 11,
                          .prompt_bg = 4,
                          .row = 20,
                          .col = 10,
                          .echo = c.echo});
    // The positional call is the reference: the named one must give the same line, the same bytes
    // on the link and the same text in the prompt's row.
    GetInput(positional.door, c.max_length, 30, 14, 1, c.auto_enter ? 1 : 0, "Bet }?} ", 11, 4, 20,
             10, c.echo ? 1 : 0);
    EXPECT_EQ(named.session.terminal.LastInput, positional.session.terminal.LastInput);
    EXPECT_EQ(named.link.sent, positional.link.sent);
    EXPECT_EQ(named.door.screen().RowText(20), positional.door.screen().RowText(20));
  }
}

} // namespace
} // namespace door
