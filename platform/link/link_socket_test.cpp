// The socket back end on a socketpair whose far end plays the caller's TELNET client with
// libtelnet.
#include "platform/link/link_stream.h"

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/link/link_testing.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <sys/socket.h>
#include <vector>

namespace platform {
namespace {

using testing::ReadUntilQuiet;
using testing::WaitUntil;

// The caller's TELNET client on one end of the pair.
class TelnetClient {
public:
  explicit TelnetClient(int fd) : fd_(fd) {
    // Each row names an option, whether the client performs it, and whether it wants the door to.
    // For ECHO the client refuses to echo but accepts the door's echo. The row with -1 ends the
    // table.
    static const telnet_telopt_t kOptions[] = {
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
        {-1, 0, 0},
    };
    // Passes the object itself as user data, which is how the static callback finds its way back
    // to it.
    telnet_ = telnet_init(kOptions, &TelnetClient::OnEvent, 0, this);
  }
  ~TelnetClient() { telnet_free(telnet_); }
  void Type(const std::string& typed) { telnet_send(telnet_, typed.data(), typed.size()); }
  void Negotiate(unsigned char verb, unsigned char option) {
    telnet_negotiate(telnet_, verb, option);
  }
  void Subnegotiate(unsigned char option, const std::string& bytes) {
    telnet_subnegotiation(telnet_, option, bytes.data(), bytes.size());
  }
  // Reads what the door sent until the line is quiet; returns the raw bytes.
  std::string Receive() {
    const std::string raw = ReadUntilQuiet(fd_);
    // Calls OnEvent before it returns, so text and heard are up to date and any replies are
    // already written when Receive ends.
    telnet_recv(telnet_, raw.data(), raw.size());
    return raw;
  }

  std::string text;                       // the door's characters, as the client decoded them
  std::vector<std::pair<int, int>> heard; // (event type, option) of each negotiation received

private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& client = *static_cast<TelnetClient*>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
      client.text.append(event->data.buffer, event->data.size);
      break;
    // libtelnet does no input or output of its own: typed text and negotiations alike reach the
    // socket through this event. A short write would cut a command in two, so it fails the test.
    case TELNET_EV_SEND:
      ASSERT_EQ(::write(client.fd_, event->data.buffer, event->data.size),
                static_cast<ssize_t>(event->data.size));
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      client.heard.emplace_back(event->type, event->neg.telopt);
      break;
    default:
      break;
    }
  }

  int fd_;
  telnet_t* telnet_;
};

class SocketLinkTest : public ::testing::Test {
public:
  SocketLinkTest() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      // A constructor cannot use the ASSERT macros, which return from the function, so a failure
      // is thrown.
      throw std::runtime_error("socketpair failed");
    }
  }
  ~SocketLinkTest() override {
    for (int fd : pair) {
      // A test that closes an end itself sets it to -1, so that the descriptor is not closed
      // twice.
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  void OpenLink(const char* telnet) {
    // The fixture's link is built before this value is set, so the tests rely on the mode being
    // read no earlier than Open.
    environment.values["RACELOT_TELNET"] = telnet;
    ASSERT_EQ(link.Open({LinkBackend::kSocket, pair[0], 0, "LOCAL"}), 0);
  }
  std::string ReadAll() {
    std::string got;
    WaitUntil(
        [&] {
          for (int c = link.ReadChar(); c != 0; c = link.ReadChar()) {
            got += static_cast<char>(c);
          }
          // Reports the condition as unmet even after characters came, so that later arrivals are
          // still gathered within the limit.
          return false;
        },
        std::chrono::milliseconds(300));
    return got;
  }

  int pair[2] = {-1, -1}; // [0] the door's, [1] the caller's
  MapEnvironment environment;
  SystemClock clock;
  // Declared last because members are built in order of declaration and the link's constructor is
  // given environment and clock.
  StreamLink link{StreamKind::kSocket, environment, clock};
};

TEST_F(SocketLinkTest, NegotiationsInTypedTextNeverReachTheDoor) {
  OpenLink("on");
  TelnetClient client(pair[1]);
  client.Receive();
  EXPECT_NE(std::find(client.heard.begin(), client.heard.end(),
                      std::pair<int, int>(TELNET_EV_WILL, TELNET_TELOPT_ECHO)),
            client.heard.end())
      << "the door offers to echo";
  client.Type("P");
  client.Negotiate(TELNET_WILL, TELNET_TELOPT_NAWS);
  // The window size is 0x0050 by 0x0019, 80 columns by 25 rows. The explicit length of 4 is needed
  // because the first byte is a NUL, which would end a plain C string.
  client.Subnegotiate(TELNET_TELOPT_NAWS, std::string("\x00\x50\x00\x19", 4));
  client.Type("la");
  client.Negotiate(TELNET_WILL, TELNET_TELOPT_TTYPE);
  client.Type("y\r");
  // The commands sit between the letters of one word, so a leaked command byte or a swallowed
  // letter would show here.
  EXPECT_EQ(ReadAll(), "Play\r");
  const std::string answers = client.Receive();
  EXPECT_NE(answers.find("\xFF\xFE\x1F"), std::string::npos)
      << "window size refused: IAC DONT NAWS";
}

TEST_F(SocketLinkTest, A0xFFGoesOutAsIacIac) {
  OpenLink("on");
  TelnetClient client(pair[1]);
  client.Receive();
  // The literal is split because a hex escape takes every hex digit that follows, and 'd' is one.
  ASSERT_TRUE(link.Send("Mr \xFF"
                        "d"));
  EXPECT_EQ(client.Receive(), "Mr \xFF\xFF"
                              "d");
  EXPECT_EQ(client.text, "Mr \xFF"
                         "d");
}

TEST_F(SocketLinkTest, CrNulAndCrLfAreOneEnter) {
  OpenLink("on");
  TelnetClient client(pair[1]);
  client.Receive();
  // Seven characters: 1, CR, NUL, 2, CR, LF, 3. The count keeps the NUL, and the split literal
  // keeps the 2 out of the octal escape.
  for (char c : std::string("1\r\0"
                            "2\r\n"
                            "3",
                            7)) {
    ASSERT_EQ(::write(pair[1], &c, 1), 1); // split across reads
  }
  EXPECT_EQ(ReadAll(), "1\r2\r3");
}

TEST_F(SocketLinkTest, AutomaticTelnetStartsWithThePeersFirstCommand) {
  OpenLink("auto");
  EXPECT_EQ(ReadUntilQuiet(pair[1], 100), "") << "nothing offered to a raw peer";
  ASSERT_TRUE(link.Send("\xFF"));
  EXPECT_EQ(ReadUntilQuiet(pair[1]), "\xFF");
  EXPECT_FALSE(link.TelnetActive());

  TelnetClient client(pair[1]);
  // This command carries no text, so the read below gives nothing, yet reading is what lets the
  // link see it and switch TELNET on.
  client.Negotiate(TELNET_DO, TELNET_TELOPT_SGA);
  EXPECT_EQ(ReadAll(), "");
  EXPECT_TRUE(link.TelnetActive());
  // Clears the door's answers off the line, so that the next Receive holds the doubled 0xFF alone.
  client.Receive();
  ASSERT_TRUE(link.Send("\xFF"));
  EXPECT_EQ(client.Receive(), "\xFF\xFF");
}

TEST_F(SocketLinkTest, RawSocketPassesBytesAsTheyAre) {
  OpenLink("off");
  // With TELNET on, the 0xFF would begin a command and the LF after CR would be dropped; here all
  // four bytes must arrive.
  ASSERT_EQ(::write(pair[1], "a\xFF\r\n", 4), 4);
  EXPECT_EQ(ReadAll(), "a\xFF\r\n");
  ASSERT_TRUE(link.Send("\xFF"));
  EXPECT_EQ(ReadUntilQuiet(pair[1]), "\xFF");
}

TEST_F(SocketLinkTest, ClosingTheFarEndLosesTheCarrierAndTheDoorNeverClosesIt) {
  OpenLink("on");
  EXPECT_EQ(link.ReadChar(), 0);
  EXPECT_FALSE(link.CarrierLost());
  link.Close();
  ASSERT_EQ(link.Open({LinkBackend::kSocket, pair[0], 0, "LOCAL"}), 0);
  EXPECT_GE(fcntl(pair[0], F_GETFD), 0) << "the refresh keeps the BBS's socket";
  ::close(pair[1]);
  pair[1] = -1;
  EXPECT_TRUE(WaitUntil([&] { return link.CarrierLost(); }));
  EXPECT_FALSE(link.Send("gone"));
  link.Close();
  // F_GETFD gives -1 for a closed descriptor, so a result of 0 or more shows that it is still
  // open.
  EXPECT_GE(fcntl(pair[0], F_GETFD), 0);
}

// A caller's FIN is a hang-up wherever the door is: at a prompt with keys still unread, and in
// a send that the caller's full window blocks.
TEST(SocketLinkHalfClose, AFinLosesTheCarrierAtAPromptAndInABlockedSend) {
  struct Case {
    const char* name;
    bool output_full;
  } cases[] = {{"at a prompt", false}, {"while the door sends", true}};
  MapEnvironment environment;
  environment.values["RACELOT_TELNET"] = "off";
  SystemClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    StreamLink link(StreamKind::kSocket, environment, clock);
    ASSERT_EQ(link.Open({LinkBackend::kSocket, pair[0], 0, "LOCAL"}), 0);
    const std::string text(1 << 20, 'z');
    std::size_t taken = 0;
    if (c.output_full) {
      taken = link.SendSome(text, 100).taken;
      // Proves that the line is really full: had the whole megabyte been taken, the second send
      // would have nothing to block on.
      ASSERT_LT(taken, text.size());
    }
    // Left unread on purpose: the hang-up has to be noticed even with characters still waiting in
    // front of it.
    ASSERT_EQ(::write(pair[1], "keys", 4), 4);
    ASSERT_EQ(::shutdown(pair[1], SHUT_WR), 0); // the caller may still read, but sends no more
    if (c.output_full) {
      // Goes on from the first byte not taken. The far end never reads, so no room comes up and
      // the send can end early only by seeing the hang-up.
      const SendResult blocked = link.SendSome(std::string_view(text).substr(taken), 5000);
      EXPECT_TRUE(blocked.lost);
    }
    EXPECT_TRUE(WaitUntil([&] { return link.CarrierLost(); }));
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

TEST(SocketLinkOpen, AHandleThatIsNoSocketIsAnError) {
  MapEnvironment environment;
  SystemClock clock;
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // One handle for each way the check can fail: a pipe is open but no socket, -1 is negative, and
  // 999 is expected not to be open, so that fstat fails.
  for (int fd : {p[0], -1, 999}) {
    SCOPED_TRACE(fd);
    StreamLink link(StreamKind::kSocket, environment, clock);
    try {
      link.Open({LinkBackend::kSocket, fd, 0, ""});
      ADD_FAILURE() << "opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), error_code::kBadFileNumber);
    }
    // A failed Open must leave the link closed, so that later calls on it do nothing.
    EXPECT_FALSE(link.IsOpen());
  }
  ::close(p[0]);
  ::close(p[1]);
}

} // namespace
} // namespace platform
