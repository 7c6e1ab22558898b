// Tests of the press-Enter pause on ANSI and plain terminals.
#include "door/terminal/prompts.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

struct PressEnterTest : ::testing::Test {
  testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  bool Sent(const std::string& text) const { return t.link.sent.find(text) != std::string::npos; }
};

TEST_F(PressEnterTest, AnsiCallerSeesCentredLineThatVanishes) {
  t.session.terminal.CursorRow = 5;
  t.session.terminal.CursorCol = 10;
  t.link.Receive("abc\r");
  PressEnter(t.door);
  EXPECT_TRUE(Sent("\x1b[23;26f"));
  EXPECT_EQ(t.session.terminal.CursorRow, 5);
  EXPECT_EQ(t.session.terminal.CursorCol, 10);
  EXPECT_EQ(t.door.screen().RowText(23), std::string(80, ' '));
  // What was typed is neither shown nor kept for later.
  for (const char* typed : {"a\x1b", "b\x1b", "c\x1b"}) {
    EXPECT_FALSE(Sent(typed)) << typed;
  }
  EXPECT_FALSE(t.session.terminal.NoFinalNewLine);
}

TEST_F(PressEnterTest, PlainCallerGetsTheLineBelowTheOutput) {
  const std::string line = std::string(27, ' ') + " Press (ENTER) to Continue ";
  struct Case {
    int row;
    std::string sent;
  } cases[] = {
      {10, "\r\n" + line},
      {23, "\r\n\r\n" + line}, // row 23 scrolls once (two CR LF) before the line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    t.session.terminal.AnsiDetected = false;
    t.session.terminal.CursorRow = c.row;
    t.session.terminal.CursorCol = 1;
    t.link.sent.clear();
    t.link.Receive("\r");
    PressEnter(t.door);
    EXPECT_EQ(t.link.sent, c.sent);
    EXPECT_EQ(t.session.terminal.CursorRow, c.row == 23 ? 23 : c.row + 1);
  }
}

} // namespace
} // namespace door
