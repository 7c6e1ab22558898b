// Tests of the DOOR32.SYS reader and writer.
#include "door/session/drop_door32.h"

#include "door/session/drop_test_support.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace door {
namespace {

using testing::Lines;

// Feeds DOOR32.SYS texts to the reader and checks the session it fills or the run-time error it
// raises. Door32 builds the text around the three values the cases vary, Lines splits it, and each
// case parses into a new SessionInfo, so no value carries over. The fixed clock supplies the logon
// time: 14:05 is minute 14 * 60 + 5 = 845.
const platform::LocalTime kNow{1994, 1, 28, 14, 5, 9};

// Lines 3 to 9 and 11 of a DOOR32.SYS around the comm type, the handle and the emulation.
std::string Door32(const char* type, const char* handle, const char* emulation) {
  return std::string(type) + "\n" + handle + "\n38400\nMystic BBS 1.12\n17\nJo Ray\nJR\n110\n" +
         "60\n" + emulation + "\n2\n";
}

TEST(Door32, FillsTheSession) {
  SessionInfo s;
  ParseDoor32(s, Lines(Door32("2", "7", "1")), kNow);
  EXPECT_EQ(s.connection.DropFileKind, kDoor32SysKind);
  EXPECT_EQ(s.connection.SocketHandle, 7);
  EXPECT_EQ(s.connection.ComPort, 0);
  EXPECT_EQ(s.connection.ConnectRate, "38400");
  EXPECT_EQ(s.drop.UserRecordNo, 17);
  EXPECT_EQ(s.drop.UserName, "Jo Ray");
  EXPECT_EQ(s.drop.AliasName, "JR");
  EXPECT_EQ(s.drop.SecurityLevel, 110);
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
  EXPECT_EQ(s.connection.NodeNumber, 2);
  EXPECT_EQ(s.time.LogonTime, "14:05");
  EXPECT_EQ(s.time.LogonMinute, 845);
  EXPECT_EQ(s.drop.TimesOn, 1);
  EXPECT_TRUE(s.terminal.LocalDisplay);
}

TEST(Door32, CommTypes) {
  struct Case {
    const char* name;
    const char* type;
    const char* handle;
    bool fossil;
    const char* rate;
    int com_port;
    int socket;
  };
  const Case cases[] = {
      {"local", "0", "0", false, "LOCAL", 0, -1},
      {"stdio door with /FD", "0", "-1", true, "38400", 0, -1},
      {"serial COM2", "1", "2", false, "38400", 2, -1},
      {"telnet socket", "2", "5", false, "38400", 0, 5},
      {"telnet socket 0", "2", "0", false, "38400", 0, 0},
      // A BBS that runs the door on a pseudo-terminal (ENiGMA) writes comm type 2 and handle
      // -1; with /FD the caller is on standard input and output whatever lines 1 and 2 say.
      {"pty door with /FD", "2", "-1", true, "38400", 0, -1},
      {"socket line with /FD", "2", "5", true, "38400", 0, -1},
      {"any comm type with /FD", "7", "x", true, "38400", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    // Must be set before the parse, which branches on it: without the flag, comm type 7 in the
    // last row would be an error.
    s.connection.UseFossil = c.fossil;
    ParseDoor32(s, Lines(Door32(c.type, c.handle, "1")), kNow);
    EXPECT_EQ(s.connection.ConnectRate, c.rate);
    EXPECT_EQ(s.connection.ComPort, c.com_port);
    EXPECT_EQ(s.connection.SocketHandle, c.socket);
  }
}

TEST(Door32, Emulations) {
  struct Case {
    const char* emulation;
    bool colour;
    bool ansi;
  };
  // Emulation 9 matches no table entry, so both flags keep the false they get before the lookup.
  const Case cases[] = {{"0", false, false}, {"1", true, true}, {"2", true, false},
                        {"3", true, true},   {"4", true, true}, {"9", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulation);
    SessionInfo s;
    ParseDoor32(s, Lines(Door32("2", "7", c.emulation)), kNow);
    EXPECT_EQ(s.terminal.ColorOn, c.colour);
    EXPECT_EQ(s.terminal.AnsiDetected, c.ansi);
  }
}

TEST(Door32, AFileOfNineLinesIsPlainTextOnNodeOne) {
  auto lines = Lines(Door32("2", "7", "1"));
  // Nine lines are the fewest the reader accepts. Emulation 1 and node 2 are cut off, so the
  // defaults show.
  lines.resize(9);
  SessionInfo s;
  ParseDoor32(s, lines, kNow);
  EXPECT_FALSE(s.terminal.ColorOn);
  EXPECT_EQ(s.connection.NodeNumber, 1);
  EXPECT_EQ(s.time.LogonMinutesLeft, 60);
}

TEST(Door32, BadValuesAreRunTimeErrorsThatNameTheLine) {
  struct Case {
    const char* name;
    std::string file;
    const char* message_part;
  };
  // The reader stops at its first error, so the lines before the one under test hold good values.
  // 99999 is above the limit of 32767.
  const Case cases[] = {
      {"short file", "2\n7\n38400\n", "lines 1 to 9"},
      {"unknown comm type", Door32("3", "7", "1"), "line 1"},
      {"socket handle not a number", Door32("2", "sock", "1"), "line 2"},
      {"negative socket handle", Door32("2", "-1", "1"), "line 2"},
      {"serial port 0", Door32("1", "0", "1"), "line 2"},
      {"negative minutes", "2\n7\n38400\nBBS\n17\nJo\nJR\n110\n-5\n", "line 9"},
      {"absurd minutes", "2\n7\n38400\nBBS\n17\nJo\nJR\n110\n99999\n", "line 9"},
      {"minutes not a number", "2\n7\n38400\nBBS\n17\nJo\nJR\n110\nlots\n", "line 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionInfo s;
    try {
      ParseDoor32(s, Lines(c.file), kNow);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      // This is the reader's fixed code, 32; the drop file's own line number appears only in the
      // message.
      EXPECT_EQ(e.line(), kDoor32ErrorLine);
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

} // namespace
} // namespace door
