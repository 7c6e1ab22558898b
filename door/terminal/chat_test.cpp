// Tests of the sysop's chat (F10) and shell (F5), started from a waiting GetInput.
#include "door/terminal/chat.h"

#include "door/terminal/input.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

using platform::ExtendedKey;
namespace scan = platform::scan;

const std::string kEsc = "\x1b";

// A remote caller with an hour left, waiting at a 10-character prompt on row 5; the sysop's keys
// and the caller's characters are scripted on the clock.
struct Caller {
  testing::TestDoor t;
  explicit Caller(platform::LocalTime start = {1994, 1, 28, 14, 5, 0}) {
    t.clock.Set(start);
    SessionInfo& s = t.session;
    s.time.LogonMinutesLeft = 60;
    s.time.StartMinute = s.time.LogonMinute = start.hour * 60 + start.minute;
    s.time.KeyTimeout = 3600;
    s.names.BbsName = "Night Owl";
    StatusLine(t.door);
    s.terminal.CursorRow = 5;
    s.terminal.CursorCol = 1;
  }
  void Prompt() {
    GetInput(t.door, {.max_length = 10,
                      .input_fg = 15,
                      .input_bg = 0,
                      .prompt_fg = 11,
                      .prompt_bg = 0,
                      .row = 0,
                      .col = 0});
  }
  std::size_t SentAt(const std::string& text) const { return t.link.sent.find(text); }
};

TEST(SysopChatTest, ChatMinutesGoBackToTheCaller) {
  struct Case {
    const char* name;
    platform::LocalTime start;
    std::int64_t chat_ms;
    int minutes;
  } cases[] = {
      {"14:05 to 14:17", {1994, 1, 28, 14, 5, 0}, std::int64_t{12} * 60000, 12},
      {"23:55 to 00:05 across midnight", {1994, 1, 28, 23, 55, 0}, std::int64_t{10} * 60000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller caller(c.start);
    caller.t.keyboard.Type(ExtendedKey(scan::kF10));
    caller.t.keyboard.Type(kEsc, c.chat_ms);
    caller.t.keyboard.Type("\r", c.chat_ms + 1000); // the pause after the chat
    caller.t.link.Receive("\r", c.chat_ms + 2000);  // the caller's own prompt
    caller.Prompt();
    EXPECT_EQ(caller.t.session.time.SysopTimeAdjust, -c.minutes);
    EXPECT_FALSE(caller.t.session.terminal.ChatActive);
    // The minutes in the chat cost the caller nothing.
    EXPECT_EQ(caller.t.session.time.MinutesLeft, 60);
  }
}

TEST(SysopChatTest, CallersHalfTypedLineSurvivesTheChat) {
  Caller caller;
  caller.t.link.Receive("ABC");
  caller.t.keyboard.Type(ExtendedKey(scan::kF10), 500);
  caller.t.link.Receive("hi there\r", 1000);
  caller.t.keyboard.Type(kEsc, 5000);
  caller.t.keyboard.Type("\r", 6000);
  caller.t.link.Receive("D\r", 7000);
  caller.Prompt();
  EXPECT_EQ(caller.t.session.terminal.LastInput, "ABCD");
  // The screen before the chat is back, and the caller's "D" stands right after "ABC".
  EXPECT_EQ(caller.t.door.screen().RowText(5).substr(0, 5), "ABCD ");
  EXPECT_EQ(caller.t.door.screen().RowText(1), std::string(80, ' '));
  EXPECT_NE(caller.SentAt("Sysop CHAT active at 14:05"), std::string::npos);
  EXPECT_NE(caller.SentAt("Sysop CHAT ended at 14:05"), std::string::npos);
}

TEST(SysopChatTest, OnlyTheSysopsEscEndsTheChat) {
  Caller caller;
  caller.t.keyboard.Type(ExtendedKey(scan::kF10));
  caller.t.link.Receive(kEsc, 1000);
  caller.t.link.Receive("hello\r", 2000);
  caller.t.keyboard.Type(kEsc, 5000);
  caller.t.keyboard.Type("\r", 6000);
  caller.t.link.Receive("\r", 7000);
  caller.Prompt();
  // "hello" was echoed as a chat line (green on black), before the chat ended.
  const std::size_t echoed = caller.SentAt("\x1b[1;32;40mo\x1b[0m");
  ASSERT_NE(echoed, std::string::npos);
  EXPECT_LT(echoed, caller.SentAt("Sysop CHAT ended"));
}

TEST(SysopChatTest, ChatWithTheLocalDisplayOffLeavesTheScreenBlank) {
  Caller caller;
  caller.t.session.terminal.LocalDisplay = false;
  caller.t.keyboard.Type(ExtendedKey(scan::kF10));
  caller.t.keyboard.Type(kEsc, 1000);
  caller.t.keyboard.Type("\r", 2000);
  caller.t.link.Receive("\r", 3000);
  caller.Prompt();
  EXPECT_FALSE(caller.t.session.terminal.LocalDisplay);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(caller.t.door.screen().RowText(row), std::string(80, ' ')) << row;
  }
}

TEST(SysopChatTest, ChatFromAPressEnterPauseBreaksItsOwnLinesAndThePauseKeepsItsMark) {
  Caller caller;
  auto& t = caller.t;
  t.keyboard.Type(ExtendedKey(scan::kF10));
  t.link.Receive("hi\r", 1000);             // the caller's first chat line
  t.keyboard.Type(kEsc, 2000);              // the sysop ends the chat
  t.keyboard.Type("\r", 3000);              // the chat's own pause
  t.link.Receive("\r", 4000);               // the interrupted pause
  t.session.terminal.NoFinalNewLine = true; // as the press-Enter pause leaves it
  GetInput(t.door, {.max_length = 80,
                    .input_fg = 15,
                    .input_bg = 0,
                    .prompt_fg = 11,
                    .prompt_bg = 0,
                    .row = 0,
                    .col = 0,
                    .echo = false});
  EXPECT_NE(caller.SentAt("i\x1b[0m\r\n"), std::string::npos)
      << "the chat line ends with a line break";
  EXPECT_EQ(t.session.terminal.CursorRow, 5) << "the pause's Enter does not move the output down";
  EXPECT_FALSE(t.session.terminal.NoFinalNewLine);
}

TEST(SysopShellTest, F5WithoutTheSettingRunsNothing) {
  Caller caller;
  caller.t.keyboard.Type(ExtendedKey(scan::kF5));
  caller.t.link.Receive("\r", 1000);
  caller.Prompt();
  EXPECT_EQ(caller.t.processes.shells_run, 0);
  EXPECT_EQ(caller.SentAt("Sysop has exited"), std::string::npos);
  EXPECT_NE(caller.t.door.screen().RowText(25).find("RACELOT_SYSOP_SHELL=1"), std::string::npos);
}

TEST(SysopShellTest, ShellRunsAndTheScreenComesBack) {
  Caller caller;
  caller.t.environment.values["RACELOT_SYSOP_SHELL"] = "1";
  Show(caller.t.door, "Main Menu", {.fg = 14, .bg = 1, .row = 2, .col = 30});
  const std::string row2 = caller.t.door.screen().RowText(2);
  // The sysop stays 400 seconds in the shell; the caller then sits idle for 250 more.
  caller.t.processes.on_shell = [&] { caller.t.clock.Advance(400000); };
  caller.t.keyboard.Type(ExtendedKey(scan::kF5));
  caller.t.keyboard.Type("\r", 401000);
  caller.t.link.Receive("\r", 651000);
  caller.Prompt();
  EXPECT_EQ(caller.t.processes.shells_run, 1);
  EXPECT_LT(caller.SentAt("Sysop has exited to DOS ..."),
            caller.SentAt("I'm back. Thanks for waiting!"));
  EXPECT_EQ(caller.t.door.screen().RowText(2), row2);
  EXPECT_EQ(caller.t.door.screen().CellAt(2, 30).attr, 0x1E);
  EXPECT_EQ(caller.t.door.screen().WindowBottom(), 23);
}

} // namespace
} // namespace door
