// The local console that waits to learn whose the door's terminal is, on a pseudo-terminal:
// the caller's terminal gets nothing drawn and gives no keys; the sysop's gets the screen.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

class DeferredConsoleTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave_, TIOCSWINSZ, &size);
    setenv("TERM", "xterm-256color", 1);
    local_ = OpenLocalConsoleUnlessCallers(slave_, slave_, [this] { return owner_; });
  }
  void TearDown() override {
    local_ = {};
    close(master_);
    close(slave_);
  }
  // What the door drew on the terminal.
  std::string Drain() {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 50) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  void DrawHello() {
    local_.console->Screen().Write("\x1b[5;10fHello");
    local_.console->Refresh();
  }
  TerminalOwner owner_ = TerminalOwner::kUnknown;
  int master_ = -1;
  int slave_ = -1;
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
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
  ASSERT_EQ(write(master_, "\x1b[A", 3), 3);
  EXPECT_EQ(local_.keyboard->ReadKey(), "");
  char buffer[8] = {};
  pollfd fd{slave_, POLLIN, 0};
  ASSERT_GT(poll(&fd, 1, 1000), 0);
  EXPECT_EQ(read(slave_, buffer, sizeof buffer), 3);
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
