// The standard input/output back end, run on a pseudo-terminal pair or pipes passed in as its
// descriptors (the test's own standard input and output stay untouched).
#include "platform/link/link_stream.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/link/link_signals.h"
#include "platform/link/link_testing.h"
#include "platform/testing/fakes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

using testing::PtyPair;
using testing::ReadAtLeast;
using testing::ReadUntilQuiet;
using testing::WaitUntil;

LinkSettings Fossil(const char* rate = "LOCAL") {
  return {LinkBackend::kFossil, 1, 0, rate};
}

// The caller's side of the door's standard input and output: a pseudo-terminal, or two pipes.
struct CallerLine {
  explicit CallerLine(bool pipes) {
    if (pipes) {
      EXPECT_EQ(pipe(input), 0);
      EXPECT_EQ(pipe(output), 0);
    }
  }
  ~CallerLine() {
    for (int fd : {input[0], input[1], output[0], output[1]}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;
  bool Pipes() const { return input[0] >= 0; }
  int DoorIn() const { return Pipes() ? input[0] : pty.slave; }
  int DoorOut() const { return Pipes() ? output[1] : pty.slave; }
  int CallerReads() const { return Pipes() ? output[0] : pty.master; }
  // The caller goes: the end of the input pipe, or the terminal's other side closed.
  void HangUp() {
    if (Pipes()) {
      ::close(std::exchange(input[1], -1));
    } else {
      pty.CloseMaster();
    }
  }

  PtyPair pty;
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
};

class StdioLinkTest : public ::testing::Test {
public:
  ~StdioLinkTest() override { ClearHangupSignalForTesting(); }
  // Pumps the input until `count` characters wait in the ring.
  bool WaitForWaiting(std::size_t count) {
    return WaitUntil([&] {
      link.CharWaiting();
      return link.Waiting() == count;
    });
  }

  PtyPair pty;
  MapEnvironment environment;
  SystemClock clock;
  StreamLink link{StreamKind::kStdio, environment, clock, pty.slave, pty.slave};
};

TEST_F(StdioLinkTest, ACookedTerminalGoesRawAndComesBack) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ECHO, 0u) << "openpty gives a cooked terminal, as BBS programs do";

  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  pty.Type("ab\x03");
  ASSERT_TRUE(WaitForWaiting(3)) << "keys arrive without Enter";
  EXPECT_EQ(link.ReadChar(), 'a');
  EXPECT_EQ(link.ReadChar(), 'b');
  EXPECT_EQ(link.ReadChar(), 3) << "Ctrl-C is a character, not a signal";
  EXPECT_EQ(ReadUntilQuiet(pty.master), "") << "the terminal echoes nothing";
  ASSERT_TRUE(link.Send("x\ny"));
  EXPECT_EQ(ReadUntilQuiet(pty.master), "x\ny") << "output goes untranslated";

  link.Close();
  termios during_refresh{};
  ASSERT_EQ(tcgetattr(pty.slave, &during_refresh), 0);
  EXPECT_EQ(during_refresh.c_lflag & ECHO, 0u) << "a close for the refresh keeps raw mode";

  link.RestoreTerminal();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
}

TEST_F(StdioLinkTest, TheTerminalComesBackWhenTheLinkGoes) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  {
    StreamLink other(StreamKind::kStdio, environment, clock, pty.slave, pty.slave);
    ASSERT_EQ(other.Open(Fossil()), kFossilPresent);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
}

TEST_F(StdioLinkTest, TheTerminalComesBackWhenTheProgramExitsWithTheLinkOpen) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  EXPECT_EXIT(
      {
        static auto* leaked =
            new StreamLink(StreamKind::kStdio, environment, clock, pty.slave, pty.slave);
        leaked->Open(Fossil());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
}

TEST_F(StdioLinkTest, AFloodBeyondTheRingIsDroppedWithoutFlowControlBytes) {
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  pty.Type(std::string(ReceiveRing::kCapacity, 'x') + std::string(900, 'y'));
  ASSERT_TRUE(WaitUntil([&] {
    link.CharWaiting();
    pollfd p{pty.slave, POLLIN, 0};
    return link.Waiting() == ReceiveRing::kCapacity && poll(&p, 1, 0) == 0;
  })) << "the rest is read and dropped, not left in the kernel";
  for (std::size_t i = 0; i < ReceiveRing::kCapacity; ++i) {
    ASSERT_EQ(link.ReadChar(), 'x');
  }
  EXPECT_EQ(link.ReadChar(), 0);
  EXPECT_EQ(ReadUntilQuiet(pty.master, 100), "") << "no XOFF or XON shows on the caller's screen";
}

// A caller who stops reading: every send comes back after its allowance, and a hang-up on the
// input is seen while the output is still full, on pipes and on a terminal.
TEST(StdioLinkBlocked, ASendTheLineDoesNotTakeWaitsOnlyItsAllowanceAndSeesTheHangUp) {
  MapEnvironment environment;
  SystemClock clock;
  for (const bool pipes : {true, false}) {
    SCOPED_TRACE(pipes ? "pipes" : "a terminal");
    CallerLine caller(pipes);
    StreamLink link(StreamKind::kStdio, environment, clock, caller.DoorIn(), caller.DoorOut());
    ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
    const std::string text(1 << 20, 'z'); // far more than a pipe or a terminal holds
    const SendResult first = link.SendSome(text, 200);
    EXPECT_TRUE(first.moved);
    EXPECT_FALSE(first.lost);
    EXPECT_LT(first.taken, text.size());
    const auto start = std::chrono::steady_clock::now();
    const SendResult stuck = link.SendSome(std::string_view(text).substr(first.taken), 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150))
        << "it waited for the line";
    EXPECT_FALSE(stuck.moved);
    EXPECT_FALSE(stuck.lost);
    EXPECT_EQ(stuck.taken, 0u);
    EXPECT_EQ(fcntl(caller.DoorOut(), F_GETFL) & O_NONBLOCK, 0)
        << "the description the BBS shares with the door keeps blocking";

    // The caller hangs up, the output still full.
    caller.HangUp();
    EXPECT_TRUE(link.SendSome("more", 5000).lost);
    EXPECT_TRUE(link.CarrierLost());
  }
}

// What a send took but the line did not yet take waits in the link and goes with the next call.
TEST(StdioLinkBlocked, TheTailOfASendWaitsForTheLineAndGoesOnTheNextCall) {
  MapEnvironment environment;
  SystemClock clock;
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  StreamLink link(StreamKind::kStdio, environment, clock, input[0], output[1]);
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  const int flags = fcntl(output[1], F_GETFL);
  fcntl(output[1], F_SETFL, flags | O_NONBLOCK);
  std::size_t filled = 0;
  for (char block[4096]{}; ::write(output[1], block, sizeof block) > 0;) {
    filled += sizeof block;
  }
  fcntl(output[1], F_SETFL, flags);
  const SendResult queued = link.SendSome("tail", 50);
  EXPECT_EQ(queued.taken, 4u);
  EXPECT_TRUE(queued.queued);
  EXPECT_FALSE(queued.lost);
  EXPECT_EQ(ReadAtLeast(output[0], filled).size(), filled);
  const SendResult sent = link.SendSome("", 1000);
  EXPECT_FALSE(sent.queued);
  EXPECT_TRUE(sent.moved);
  EXPECT_EQ(ReadUntilQuiet(output[0], 100), "tail");
  for (int fd : {input[0], input[1], output[0], output[1]}) {
    ::close(fd);
  }
}

TEST_F(StdioLinkTest, TheCallersCtrlSPausesOutputUntilCtrlQ) {
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  pty.Type("\x13"
           "a");
  ASSERT_TRUE(WaitForWaiting(1));
  bool sent = false;
  std::thread sender([&] { sent = link.Send("hello"); });
  EXPECT_EQ(ReadUntilQuiet(pty.master), "");
  pty.Type("\x11");
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ReadUntilQuiet(pty.master), "hello");
  EXPECT_EQ(link.ReadChar(), 'a');
  EXPECT_EQ(link.ReadChar(), 0);
}

TEST_F(StdioLinkTest, ReadsNeverWaitAndFlushDiscardsEverythingWaiting) {
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  EXPECT_EQ(link.ReadChar(), 0);
  EXPECT_FALSE(link.CharWaiting());
  pty.Type("abc");
  ASSERT_TRUE(WaitForWaiting(3));
  pty.Type("def"); // still in the kernel's buffer
  pollfd p{pty.slave, POLLIN, 0};
  ASSERT_TRUE(WaitUntil([&] { return poll(&p, 1, 0) == 1; }));
  link.FlushInput();
  EXPECT_FALSE(link.CharWaiting());
  EXPECT_EQ(link.ReadChar(), 0);
}

TEST_F(StdioLinkTest, ARefreshKeepsTheConnectionAndWhatTheCallerTyped) {
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  link.Close();
  EXPECT_EQ(link.ReadChar(), 0);
  EXPECT_FALSE(link.CarrierLost()) << "a closed link reports the carrier present";
  EXPECT_TRUE(link.Send("dropped")) << "and sends nothing";
  pty.Type("k");
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  ASSERT_TRUE(WaitForWaiting(1));
  EXPECT_EQ(link.ReadChar(), 'k');
  EXPECT_EQ(ReadUntilQuiet(pty.master, 100), "");

  link.Close();
  pty.CloseMaster(); // the caller hangs up while the link is closed
  ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
  EXPECT_TRUE(link.CarrierLost()) << "the re-check finds the hang-up";
}

// A paced send sleeps between runs of the line; a hang-up during those sleeps stops it, also one
// that shows only on the input (the end of an input pipe: the output pipe still takes writes).
TEST(StdioLinkHangUp, AHangUpInALongPacedSendStopsIt) {
  MapEnvironment environment;
  SystemClock clock;
  for (const bool pipes : {false, true}) {
    SCOPED_TRACE(pipes ? "end of the input pipe" : "SIGHUP");
    ClearHangupSignalForTesting();
    CallerLine caller(pipes);
    StreamLink link(StreamKind::kStdio, environment, clock, caller.DoorIn(), caller.DoorOut());
    ASSERT_EQ(link.Open(Fossil("2400")), kFossilPresent); // 240 characters a second
    const std::string line(2400, 'z');
    bool sent = true;
    std::thread sender([&] { sent = link.Send(line); });
    std::string got = ReadAtLeast(caller.CallerReads(), 24);
    if (pipes) {
      caller.HangUp();
    } else {
      std::raise(SIGHUP);
    }
    sender.join();
    EXPECT_FALSE(sent);
    got += ReadUntilQuiet(caller.CallerReads());
    EXPECT_LT(got.size(), 240u) << "stopped within a second of characters";
  }
  ClearHangupSignalForTesting();
}

// The door's CP437 bytes as a UTF-8 terminal takes them, both ways; the pacing counts the door's
// characters, so that the same screen takes the same time in both sets.
TEST(StdioLinkCharset, AUtf8TerminalGetsUnicodeAtTheSamePace) {
  const std::string screen = "\x1b[2J\x1b[1;33m" + std::string(200, '\xCD') + "\r\n";
  std::int64_t paced_ms[2] = {};
  for (const Charset charset : {Charset::kCp437, Charset::kUtf8}) {
    const bool utf8 = charset == Charset::kUtf8;
    SCOPED_TRACE(utf8 ? "UTF-8" : "CP437");
    PtyPair pty;
    MapEnvironment environment;
    testing::FakeClock clock;
    StreamLink link{StreamKind::kStdio, environment, clock, pty.slave, pty.slave};
    link.SetCharset(charset); // before the open, as the door's link hands it on
    ASSERT_EQ(link.Open(Fossil("2400")), kFossilPresent);
    std::string got;
    std::thread reader([&] { got = ReadUntilQuiet(pty.master); });
    const std::int64_t start = clock.MonotonicMs();
    ASSERT_TRUE(link.Send(screen));
    paced_ms[utf8] = clock.MonotonicMs() - start;
    reader.join();
    std::string expected = "\x1b[2J\x1b[1;33m";
    for (int i = 0; i < 200; ++i) {
      expected += utf8 ? "═" : "\xCD";
    }
    EXPECT_EQ(got, expected + "\r\n");

    pty.Type("\xC3\xA9"
             "a");
    ASSERT_TRUE(WaitUntil([&] { return link.CharWaiting(); }));
    ASSERT_TRUE(WaitUntil([&] {
      link.CharWaiting();
      return link.Waiting() == (utf8 ? 2u : 3u);
    }));
    if (utf8) {
      EXPECT_EQ(link.ReadChar(), 0x82) << "é is one key";
    } else {
      EXPECT_EQ(link.ReadChar(), 0xC3);
      EXPECT_EQ(link.ReadChar(), 0xA9);
    }
    EXPECT_EQ(link.ReadChar(), 'a');
  }
  EXPECT_EQ(paced_ms[0], paced_ms[1]);
  EXPECT_GE(paced_ms[0], 800) << "about 210 characters at 240 a second";
}

// The door's short texts on a paced line go out a run of the line at a time, in order and at the
// line's pace, also where every sleep overruns (the run then carries what the overrun saved up);
// the last run goes when the door sends nothing new or reads the line. Each packet of the
// sequenced socket the test reads is one write of the link.
TEST(StdioLinkPacedRuns, ShortTextsGoOutARunAtATime) {
  for (const std::int64_t oversleep_ms : {0, 2}) {
    SCOPED_TRACE(oversleep_ms);
    MapEnvironment environment;
    testing::FakeClock clock;
    clock.oversleep_ms = oversleep_ms;
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    StreamLink link(StreamKind::kStdio, environment, clock, input[0], sockets[0]);
    ASSERT_EQ(link.Open(Fossil("38400")), kFossilPresent);
    const auto packets = [&] {
      std::vector<std::string> got;
      char buffer[8192];
      for (ssize_t n; (n = recv(sockets[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        got.emplace_back(buffer, static_cast<std::size_t>(n));
      }
      return got;
    };
    std::string expected;
    const std::int64_t start = clock.MonotonicMs();
    for (int i = 0; i < 384; ++i) {
      const std::string text = "\x1b[" + std::to_string(i % 24 + 1) + ";1Hx";
      expected += text;
      ASSERT_EQ(link.SendSome(text, 250).taken, text.size());
    }
    ASSERT_TRUE(link.Send(""));
    const std::int64_t paced_ms = clock.MonotonicMs() - start;
    const std::vector<std::string> writes = packets();
    std::string got;
    for (const std::string& packet : writes) {
      got += packet;
    }
    EXPECT_EQ(got, expected);
    EXPECT_NEAR(static_cast<double>(paced_ms), static_cast<double>(expected.size()) * 1000 / 3840,
                25);
    EXPECT_LE(writes.size(), expected.size() / 60 + 2) << "a write for each run of the line";

    // A text the pacing lets go at once waits for the door's next step; a read sends it.
    clock.Advance(1000);
    ASSERT_EQ(link.SendSome("5", 250).taken, 1u);
    link.ReadChar();
    EXPECT_EQ(packets(), std::vector<std::string>{"5"});
    for (int fd : {sockets[0], sockets[1], input[0], input[1]}) {
      ::close(fd);
    }
  }
}

// Each way the caller's side goes away, on a pty or on pipes.
TEST(StdioLinkHangUp, EveryKindOfHangUpLosesTheCarrier) {
  enum class Event { kCallerClosesInput, kCallerClosesOutput, kSighup, kSigterm };
  struct Case {
    const char* name;
    bool pipes;
    Event event;
  } cases[] = {
      {"the caller's terminal closes", false, Event::kCallerClosesInput},
      {"SIGHUP", false, Event::kSighup},
      {"SIGTERM", false, Event::kSigterm},
      {"end of the input pipe", true, Event::kCallerClosesInput},
      {"nobody reads the output pipe", true, Event::kCallerClosesOutput},
  };
  MapEnvironment environment;
  SystemClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHangupSignalForTesting();
    CallerLine caller(c.pipes);
    StreamLink link(StreamKind::kStdio, environment, clock, caller.DoorIn(), caller.DoorOut());
    ASSERT_EQ(link.Open(Fossil()), kFossilPresent);
    EXPECT_FALSE(link.CarrierLost());
    switch (c.event) {
    case Event::kCallerClosesInput:
      caller.HangUp();
      break;
    case Event::kCallerClosesOutput:
      ::close(std::exchange(caller.output[0], -1));
      break;
    case Event::kSighup:
      std::raise(SIGHUP);
      break;
    case Event::kSigterm:
      std::raise(SIGTERM);
      break;
    }
    EXPECT_TRUE(WaitUntil([&] { return link.CarrierLost(); }));
    EXPECT_FALSE(link.Send("after"));
    EXPECT_FALSE(link.CharWaiting());
  }
  ClearHangupSignalForTesting();
}

TEST(StdioFossilStatus, IsPresentOnlyWhenInputReadsAndOutputWrites) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  struct Case {
    const char* name;
    int in;
    int out;
    bool present;
  } cases[] = {
      {"a pipe each way", p[0], p[1], true},
      {"input that only writes", p[1], p[1], false},
      {"output that only reads", p[0], p[0], false},
      {"no such descriptor", 999, p[1], false},
  };
  MapEnvironment environment;
  SystemClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamLink link(StreamKind::kStdio, environment, clock, c.in, c.out);
    const int status = link.Open(Fossil());
    EXPECT_EQ(status == kFossilPresent, c.present);
    EXPECT_EQ(link.IsOpen(), c.present);
  }
  ::close(p[0]);
  ::close(p[1]);
}

} // namespace
} // namespace platform
