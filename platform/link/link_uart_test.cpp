// The serial back end against a pseudo-terminal: the test holds the caller's end (the master) and
// the modem lines; the link opens the other end by its device name, as RACELOT_COM1.
#include "platform/link/link_uart_internal.h"

#include "platform/environment.h"
#include "platform/link/link_testing.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <thread>

namespace platform {
namespace {

using testing::FakeModemLines;
using testing::PtyPair;
using testing::ReadUntilQuiet;
using testing::WaitUntil;

// Drives a real UartLink over a pseudo-terminal: typing on the master is the caller, and a fake
// set of modem lines plays the modem. The link's receive thread fills its ring in the background,
// so tests wait for Waiting() to reach a count before they read or check. The pty, environment and
// lines are declared before the link because it uses them: they are built first and destroyed
// last.
class UartLinkTest : public ::testing::Test {
public:
  // Runs after the link member is built, which works because the link keeps a reference to the
  // environment and needs the variable no earlier than Open.
  UartLinkTest() {
    environment.values["RACELOT_COM1"] = pty.slave_path;
    // The slave stays open on the test's side too, as the BBS keeps its own port open.
  }
  UartDevices Devices() {
    UartDevices devices;
    // Every Open gets the same fake, so a test can change the lines before a re-open and still
    // hold the object the link uses.
    devices.modem_lines = [this](int) { return lines; };
    return devices;
  }
  // A failed ASSERT here returns from this helper, not from the test that called it.
  void OpenLink() { ASSERT_EQ(link.Open({LinkBackend::kUart, 1, 0, "2400"}), 0); }

  PtyPair pty;
  MapEnvironment environment;
  std::shared_ptr<FakeModemLines> lines = std::make_shared<FakeModemLines>();
  UartLink link{environment, Devices()};
};

TEST(SerialRawMode, KeepsSpeedAndCharacterFormatAndTurnsOffTheRest) {
  termios bbs{};
  cfmakeraw(&bbs);
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  // CSIZE is a mask over several bits, and cfmakeraw left CS8 in it. Without clearing it first,
  // CS8 | CS7 would still read as CS8.
  bbs.c_cflag = (bbs.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB)) | CS7 | PARENB |
                CLOCAL | HUPCL;
  bbs.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  bbs.c_iflag |= ICRNL | IXON | IXOFF | INPCK;
  bbs.c_oflag |= OPOST | ONLCR;
  const termios raw = SerialRawMode(bbs);
  EXPECT_EQ(cfgetospeed(&raw), B2400);
  EXPECT_EQ(cfgetispeed(&raw), B2400);
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), CS7 | PARENB) << "7E1 kept";
  EXPECT_EQ(raw.c_iflag & INPCK, static_cast<tcflag_t>(INPCK)) << "parity checking as set";
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF), 0u) << "XON/XOFF are the door's own";
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & (CLOCAL | HUPCL), 0u) << "the carrier counts; close never hangs up";
}

// A Linux pseudo-terminal always keeps eight bits without parity, so the device test sets 2400
// baud with two stop bits and odd parity selected, and expects back exactly what it read.
TEST_F(UartLinkTest, KeepsTheBbsLineSettingsAndPutsEverythingBack) {
  termios bbs{};
  ASSERT_EQ(tcgetattr(pty.slave, &bbs), 0);
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  bbs.c_cflag = (bbs.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | PARODD | CSTOPB;
  bbs.c_lflag |= ECHO | ICANON | ISIG;
  bbs.c_iflag |= ICRNL | IXON;
  bbs.c_oflag |= OPOST;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &bbs), 0);
  // tcsetattr succeeds if it could make even one of the changes, so the later checks compare with
  // what the device really holds.
  ASSERT_EQ(tcgetattr(pty.slave, &bbs), 0);
  const tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;

  OpenLink();
  termios open{};
  ASSERT_EQ(tcgetattr(pty.slave, &open), 0);
  EXPECT_EQ(cfgetospeed(&open), B2400);
  EXPECT_EQ(open.c_cflag & format, bbs.c_cflag & format);
  EXPECT_EQ(open.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw while open";
  EXPECT_EQ(open.c_cflag & (CLOCAL | HUPCL), 0u);
  EXPECT_EQ(lines->bits & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);

  link.Close();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&bbs));
  // Compared apart from the other control bits, since this one bit may differ from what the BBS
  // had.
  const tcflag_t hupcl = HUPCL;
  EXPECT_EQ(after.c_cflag & ~hupcl, bbs.c_cflag & ~hupcl);
  EXPECT_EQ(after.c_cflag & hupcl, 0u) << "left off, so that no later close hangs up";
  EXPECT_EQ(after.c_lflag, bbs.c_lflag);
  EXPECT_EQ(after.c_iflag, bbs.c_iflag);
  EXPECT_EQ(after.c_oflag, bbs.c_oflag);
  EXPECT_EQ(lines->bits & (TIOCM_DTR | TIOCM_RTS), 0) << "the modem lines as they were";
}

TEST_F(UartLinkTest, AFloodOfInputIsStoppedAndResumedOnce) {
  OpenLink();
  // Open raises RTS itself, so later raises are counted from here.
  const int rts_raised_at_open = lines->rts_raised;
  pty.Type(std::string(1537, 'x'));
  ASSERT_TRUE(WaitUntil([&] { return link.Waiting() == 1537; }));
  EXPECT_EQ(ReadUntilQuiet(pty.master), "\x13") << "one XOFF";
  EXPECT_EQ(lines->rts_lowered, 1);

  // 1537 - 1025 leaves 512 characters, one too many for the XON; the single read after the checks
  // brings it to 511.
  for (int i = 0; i < 1025; ++i) {
    ASSERT_EQ(link.ReadChar(), 'x');
  }
  EXPECT_EQ(link.Waiting(), 512u);
  EXPECT_EQ(ReadUntilQuiet(pty.master, 100), "");
  EXPECT_EQ(lines->rts_raised, rts_raised_at_open);
  ASSERT_EQ(link.ReadChar(), 'x');
  EXPECT_EQ(ReadUntilQuiet(pty.master), "\x11") << "XON once 511 remain";
  EXPECT_EQ(lines->rts_raised, rts_raised_at_open + 1);
}

TEST_F(UartLinkTest, TheCallersCtrlSPausesOutputUntilCtrlQ) {
  OpenLink();
  // The literal is split because "\x13a" would be read as one hex escape. The 'a' is a marker:
  // once it is in the ring, the XOFF typed before it has been handled.
  pty.Type("\x13"
           "a");
  ASSERT_TRUE(WaitUntil([&] { return link.Waiting() == 1; }));
  bool sent = false;
  // Send blocks while the caller holds the output, so it needs its own thread; `sent` is read
  // after the join.
  std::thread sender([&] { sent = link.Send("hello"); });
  EXPECT_EQ(ReadUntilQuiet(pty.master), "") << "held by XOFF";
  pty.Type("\x11"
           "b");
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ReadUntilQuiet(pty.master), "hello");
  // The XON frees the sender before the 'b' behind it need have reached the ring.
  ASSERT_TRUE(WaitUntil([&] { return link.Waiting() == 2; }));
  EXPECT_EQ(link.ReadChar(), 'a');
  EXPECT_EQ(link.ReadChar(), 'b');
  EXPECT_EQ(link.ReadChar(), 0) << "neither XOFF nor XON is read";
}

TEST_F(UartLinkTest, ACarrierDropInALongSendStopsItAfterTheCurrentByte) {
  OpenLink();
  const std::string line(300'000, 'z'); // more than the pty holds
  bool sent = true;
  std::thread sender([&] { sent = link.Send(line); });
  // Proves the send is under way before the line is held.
  std::string got = testing::ReadAtLeast(pty.master, 50);
  lines->HoldCts(true); // the caller's modem stops the door between two bytes
  // Empties the pty, including a byte that had already passed the CTS check, so that anything read
  // after the drop must be new.
  got += ReadUntilQuiet(pty.master);
  lines->DropCarrier();
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(ReadUntilQuiet(pty.master), "") << "nothing after the drop";
  EXPECT_LT(got.size(), line.size());
  EXPECT_TRUE(link.CarrierLost());
}

TEST_F(UartLinkTest, EveryWaitOfASendLastsItsAllowanceAtMostAndGivesUpOnALostCarrier) {
  struct Case {
    const char* name;
    std::function<void(UartLinkTest&)> hold;
  } cases[] = {
      {"CTS low", [](UartLinkTest& t) { t.lines->HoldCts(true); }},
      {"caller's XOFF",
       [](UartLinkTest& t) {
         t.pty.Type("\x13"
                    "q");
         ASSERT_TRUE(WaitUntil([&] { return t.link.Waiting() == 1; }));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rounds share one fake, so the carrier dropped at the end of the first must be put back
    // before the second opens.
    lines->bits = TIOCM_CAR | TIOCM_CTS;
    OpenLink();
    c.hold(*this);
    const SendResult held = link.SendSome("never", 200);
    EXPECT_EQ(held.taken, 0u);
    EXPECT_FALSE(held.moved);
    EXPECT_FALSE(held.lost) << "a held line is no lost carrier";
    bool sent = true;
    std::thread sender([&] { sent = link.Send("never"); });
    // At least three more queries show the send looking at the lines again and again while held,
    // which is how it can notice the drop.
    const int queries = lines->queries;
    ASSERT_TRUE(WaitUntil([&] { return lines->queries > queries + 2; })) << "the send waits";
    lines->DropCarrier();
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(ReadUntilQuiet(pty.master, 100), "");
    link.Close();
  }
}

TEST_F(UartLinkTest, ReadsNeverWaitAndFlushLeavesNothing) {
  OpenLink();
  EXPECT_EQ(link.ReadChar(), 0);
  EXPECT_FALSE(link.CharWaiting());
  pty.Type("abc");
  ASSERT_TRUE(WaitUntil([&] { return link.Waiting() == 3; }));
  pollfd ready{link.WaitDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 1) << "the door's idle wait wakes for waiting input";
  EXPECT_TRUE(link.CharWaiting());
  link.FlushInput();
  EXPECT_FALSE(link.CharWaiting());
  EXPECT_EQ(link.ReadChar(), 0);
  // The flush must clear the descriptor along with the ring, or the idle wait would keep waking
  // with nothing to read.
  EXPECT_EQ(poll(&ready, 1, 0), 0);
}

TEST_F(UartLinkTest, AUtf8TerminalGetsUnicodeAndTypesOneKeyACharacter) {
  // Set before Open, to show that opening keeps the charset.
  link.SetCharset(Charset::kUtf8);
  OpenLink();
  ASSERT_TRUE(link.Send("\x1b[0m\xC9\xCD\xBB"));
  EXPECT_EQ(ReadUntilQuiet(pty.master), "\x1b[0m╔═╗");
  // Five bytes arrive (two for é, three for €) but count as two keys.
  pty.Type("é\xE2\x82\xAC"); // é and €, which CP437 lacks
  ASSERT_TRUE(WaitUntil([&] { return link.Waiting() == 2; }));
  EXPECT_EQ(link.ReadChar(), 0x82);
  EXPECT_EQ(link.ReadChar(), cp437::kUnknownKey);
  // Back in CP437 the same character goes out as the single byte C9 instead of three UTF-8 bytes.
  link.SetCharset(Charset::kCp437);
  ASSERT_TRUE(link.Send("\xC9"));
  EXPECT_EQ(ReadUntilQuiet(pty.master), "\xC9");
}

TEST_F(UartLinkTest, TheCarrierIsDcdAndALineHangUp) {
  OpenLink();
  EXPECT_FALSE(link.CarrierLost());
  lines->DropCarrier();
  EXPECT_TRUE(link.CarrierLost());
  EXPECT_FALSE(link.CharWaiting());
  link.Close();

  // With the fake's carrier present again, the loss seen next can come only from the closed
  // master.
  lines->bits = TIOCM_CAR | TIOCM_CTS;
  OpenLink();
  pty.CloseMaster(); // the line itself goes down
  EXPECT_TRUE(WaitUntil([&] { return link.CarrierLost(); }));
  EXPECT_FALSE(link.Send("x"));
}

TEST(SerialDevicePath, FindsThePortsDevice) {
  testing::TempDir sysfs;
  // The port files hold hexadecimal text, and ttyUSB0 has none, so the search must cope with an
  // entry without an address.
  sysfs.Write("ttyS0/port", "0x3F8\n");
  sysfs.Write("ttyS1/port", "0x2F8\n");
  sysfs.Write("ttyS5/port", "0x2A0\n");
  sysfs.Write("ttyUSB0/dev", "188:0\n");
  // COM4 resolves without a ttyS3 entry, as small numbers map by name, while 0x2A0 is matched by
  // address to ttyS5. A setting wins over both, even for 0x3E0, which no entry lists.
  struct Case {
    int port;
    const char* setting; // RACELOT_COM<port>
    const char* device;  // empty: an error
  } cases[] = {
      {1, "", "/dev/ttyS0"},
      {4, "", "/dev/ttyS3"},
      {2, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {0x2A0, "", "/dev/ttyS5"},
      {0x2F8, "", "/dev/ttyS1"},
      {0x3E0, "/dev/ttyACM0", "/dev/ttyACM0"},
      {0x3E0, "", ""},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    MapEnvironment environment;
    if (*c.setting != '\0') {
      // The variable's number is decimal: 0x3E0 gives RACELOT_COM992.
      environment.values["RACELOT_COM" + std::to_string(c.port)] = c.setting;
    }
    if (*c.device == '\0') {
      EXPECT_THROW(SerialDevicePath(c.port, environment, sysfs.path().string()), RuntimeError);
    } else {
      EXPECT_EQ(SerialDevicePath(c.port, environment, sysfs.path().string()), c.device);
    }
  }
}

TEST(UartLinkOpen, ADeviceThatIsNoSerialPortIsADeviceError) {
  testing::TempDir folder;
  MapEnvironment environment;
  // An ordinary file can be opened but has no terminal settings, while the second path does not
  // exist; both must give the same error code.
  environment.values["RACELOT_COM1"] = folder.Write("not-a-tty", "");
  environment.values["RACELOT_COM2"] = (folder.path() / "missing").string();
  UartLink link(environment);
  for (int port : {1, 2}) {
    SCOPED_TRACE(port);
    // A try block rather than EXPECT_THROW, because the code and message are checked too.
    try {
      link.Open({LinkBackend::kUart, port, 0, ""});
      ADD_FAILURE() << "opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), error_code::kDeviceIoError);
      EXPECT_NE(std::string(error.what()).find("COM" + std::to_string(port)), std::string::npos);
    }
    // A failed open must leave the link closed; the second port is tried on the same object.
    EXPECT_FALSE(link.IsOpen());
  }
}

} // namespace
} // namespace platform
