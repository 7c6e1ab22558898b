// The local console that waits to learn whose the door's terminal is, on a pseudo-terminal:
// the caller's terminal gets nothing drawn and gives no keys; the sysop's gets the screen.
#include "platform/console/console.h"

#include "platform/console/console_testing.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace platform {
namespace {

class DeferredConsoleTest : public ::testing::Test {
protected:
  void SetUp() override {
    local_ =
        OpenLocalConsoleUnlessCallers(terminal_.slave, terminal_.slave, [this] { return owner_; });
  }
  void TearDown() override { local_ = {}; }
  // What the door drew on the terminal.
  std::string Drain() const { return terminal_.Drain(); }
  void DrawHello() {
    local_.console->Screen().Write("\x1b[5;10fHello");
    local_.console->Refresh();
  }
  TerminalOwner owner_ = TerminalOwner::kUnknown;
  testing::ConsoleTerminal terminal_;
  LocalConsole local_;
};

TEST_F(DeferredConsoleTest, TheCallersTerminalGetsNothingAndGivesNoKeys) {
  owner_ = TerminalOwner::kCaller;
  DrawHello();
  local_.console->Beep();
  EXPECT_FALSE(local_.console->HasTerminal());
  EXPECT_EQ(Drain(), "");
  // The caller's keys stay on the line for the link (which reads it in raw mode).
  termios raw{};
  ASSERT_EQ(tcgetattr(terminal_.slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal_.slave, TCSANOW, &raw), 0);
  ASSERT_EQ(write(terminal_.master, "\x1b[A", 3), 3);
  EXPECT_EQ(local_.keyboard->ReadKey(), "");
  char buffer[8] = {};
  pollfd fd{terminal_.slave, POLLIN, 0};
  ASSERT_GT(poll(&fd, 1, 1000), 0);
  EXPECT_EQ(read(terminal_.slave, buffer, sizeof buffer), 3);
  // Still the model: the sysop console shows it.
  EXPECT_EQ(local_.console->Screen().RowText(5).substr(9, 5), "Hello");
}

TEST_F(DeferredConsoleTest, TheSysopsTerminalShowsTheScreenOnceKnown) {
  EXPECT_EQ(Drain(), "");
  owner_ = TerminalOwner::kSysop;
  DrawHello();
  EXPECT_TRUE(local_.console->HasTerminal());
  EXPECT_NE(Drain().find("Hello"), std::string::npos);
}

TEST_F(DeferredConsoleTest, AStartUpMessageBeforeTheDropFileIsShownAsAlways) {
  DrawHello();
  EXPECT_TRUE(local_.console->HasTerminal());
  EXPECT_NE(Drain().find("Hello"), std::string::npos);
}

} // namespace
} // namespace platform
