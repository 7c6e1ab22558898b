// The door's link object: nothing before it is opened, and the back end the settings name.
#include "platform/link/link_factory_internal.h"

#include "platform/environment.h"
#include "platform/link/link_testing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace platform {
namespace {

using testing::PtyPair;
using testing::ReadUntilQuiet;

TEST(DoorLink, DoesNothingUntilOpened) {
  MapEnvironment environment;
  auto link = MakeLink(environment);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(link->Send("local mode"));
  EXPECT_EQ(link->ReadChar(), 0);
  EXPECT_FALSE(link->CharWaiting());
  EXPECT_FALSE(link->CarrierLost());
  link->FlushInput();
  link->Close();
  EXPECT_EQ(link->WaitDescriptor(), -1);
}

TEST(DoorLink, OpensTheBackEndTheSettingsName) {
  PtyPair serial; // a serial device without modem lines: the carrier counts as present
  PtyPair stdio;  // stands for the door's standard input and output
  int socket[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socket), 0);
  MapEnvironment environment;
  environment.values["RACELOT_COM2"] = serial.slave_path;
  environment.values["RACELOT_TELNET"] = "off";
  LinkDevices devices;
  devices.stdin_fd = stdio.slave;
  devices.stdout_fd = stdio.slave;
  DoorLink link(environment, devices);

  struct Case {
    const char* name;
    LinkSettings settings;
    int status;
    int caller; // the far end's descriptor
  } cases[] = {
      {"serial port", {LinkBackend::kUart, 2, 0, "2400"}, 0, serial.master},
      {"standard input/output",
       {LinkBackend::kFossil, 1, 0, "LOCAL"},
       kFossilPresent,
       stdio.master},
      {"socket", {LinkBackend::kSocket, socket[0], 0, "LOCAL"}, 0, socket[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(link.Open(c.settings), c.status);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_FALSE(link.CarrierLost());
    EXPECT_GE(link.WaitDescriptor(), 0);
    ASSERT_TRUE(link.Send(c.name));
    EXPECT_EQ(ReadUntilQuiet(c.caller), c.name);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
  }
  ::close(socket[0]);
  ::close(socket[1]);
}

} // namespace
} // namespace platform
