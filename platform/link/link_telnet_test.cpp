// The TELNET codec, each case fed whole and byte by byte: a TELNET command split across reads
// must give the same characters as one read.
#include "platform/link/link_telnet.h"

#include "platform/environment.h"

#include <gtest/gtest.h>
#include <libtelnet.h>

namespace platform {
namespace {

// Feeds hand-built wire bytes to the codec and compares the characters and the protocol answers it
// yields with tables of expected ones. The first two tests go through a helper that makes a new
// codec for each call, so no protocol state leaks from one case into the next. The third drives
// its codecs directly, because one of them must live through the change from raw bytes to TELNET.
// The last checks only how the setting's text becomes a mode.
const std::string kIac = "\xFF";
// A negotiation is three bytes: DO ECHO, for example, comes out as FF FD 01.
std::string Command(unsigned char verb, unsigned char option) {
  return kIac + static_cast<char>(verb) + static_cast<char>(option);
}

struct Decoded {
  std::string data;
  std::string replies;
};

Decoded Decode(TelnetMode mode, const std::string& wire, bool byte_by_byte) {
  TelnetCodec codec(mode);
  Decoded out;
  codec.Start(out.replies);
  // In mode on, Start has just appended the opening offers; dropping them leaves only the answers
  // to the input. In automatic mode Start appends nothing, and the offers come during Decode and
  // stay in the replies.
  out.replies.clear();
  if (byte_by_byte) {
    for (char c : wire) {
      codec.Decode(std::string_view(&c, 1), out.data, out.replies);
    }
  } else {
    codec.Decode(wire, out.data, out.replies);
  }
  return out;
}

// Wire strings with NUL bytes carry an explicit length, since the constructor would otherwise stop
// at the first NUL. In the automatic case the leading CR LF passes untouched, while the one after
// the command shrinks to CR.
TEST(TelnetCodec, TakesTheProtocolOutOfTheCallersInput) {
  struct Case {
    const char* name;
    TelnetMode mode;
    std::string wire;
    std::string data;
  } cases[] = {
      {"negotiation inside typed text", TelnetMode::kOn,
       "ab" + Command(TELNET_DO, TELNET_TELOPT_TTYPE) + "c" +
           Command(TELNET_WILL, TELNET_TELOPT_NAWS) + "d",
       "abcd"},
      {"subnegotiation", TelnetMode::kOn,
       "x" + kIac + std::string("\xFA\x1F\x00\x50\x00\x19", 6) + kIac + "\xF0" + "y", "xy"},
      {"a plain command", TelnetMode::kOn, "1" + kIac + "\xF1" + "2", "12"},
      {"IAC IAC is one 0xFF", TelnetMode::kOn, "a" + kIac + kIac + "b",
       "a\xFF"
       "b"},
      {"CR NUL and CR LF are one CR", TelnetMode::kOn, std::string("a\r\0b\r\nc\rd", 9),
       "a\rb\rc\rd"},
      {"off passes everything", TelnetMode::kOff, "a" + kIac + kIac + "\r\n", "a\xFF\xFF\r\n"},
      {"auto is raw until the first IAC", TelnetMode::kAuto,
       "\r\n" + Command(TELNET_DO, TELNET_TELOPT_ECHO) + "q\r\n", "\r\nq\r"},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (split ? ", byte by byte" : ", whole"));
      EXPECT_EQ(Decode(c.mode, c.wire, split).data, c.data);
    }
  }
}

TEST(TelnetCodec, AgreesOnlyToBinarySgaAndEcho) {
  struct Case {
    const char* name;
    std::string ask;
    std::string answer;
  } cases[] = {
      {"DO TTYPE", Command(TELNET_DO, TELNET_TELOPT_TTYPE),
       Command(TELNET_WONT, TELNET_TELOPT_TTYPE)},
      {"WILL NAWS", Command(TELNET_WILL, TELNET_TELOPT_NAWS),
       Command(TELNET_DONT, TELNET_TELOPT_NAWS)},
      {"DO BINARY", Command(TELNET_DO, TELNET_TELOPT_BINARY),
       Command(TELNET_WILL, TELNET_TELOPT_BINARY)},
      {"WILL BINARY", Command(TELNET_WILL, TELNET_TELOPT_BINARY),
       Command(TELNET_DO, TELNET_TELOPT_BINARY)},
      {"WILL ECHO: the client must not echo", Command(TELNET_WILL, TELNET_TELOPT_ECHO),
       Command(TELNET_DONT, TELNET_TELOPT_ECHO)},
      {"DO COMPRESS2", Command(TELNET_DO, TELNET_TELOPT_COMPRESS2),
       Command(TELNET_WONT, TELNET_TELOPT_COMPRESS2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The match is exact, so a second answer or a repeated offer would fail the case too.
    EXPECT_EQ(Decode(TelnetMode::kOn, c.ask, false).replies, c.answer);
  }
}

TEST(TelnetCodec, OffersToEchoAndDoublesIacOnlyWhenSpeakingTelnet) {
  std::string wire;
  TelnetCodec on(TelnetMode::kOn);
  on.Start(wire);
  EXPECT_EQ(wire,
            Command(TELNET_WILL, TELNET_TELOPT_ECHO) + Command(TELNET_WILL, TELNET_TELOPT_SGA));
  wire.clear();
  on.Encode("a\xFF"
            "b",
            wire);
  EXPECT_EQ(wire, "a\xFF\xFF"
                  "b");

  TelnetCodec automatic(TelnetMode::kAuto);
  wire.clear();
  automatic.Start(wire);
  automatic.Encode("\xFF", wire);
  EXPECT_EQ(wire, "\xFF") << "no TELNET before the peer speaks it";
  std::string data;
  wire.clear();
  // The first IAC activates the codec, which writes its offers before it handles the command
  // itself.
  automatic.Decode(Command(TELNET_DO, TELNET_TELOPT_SGA), data, wire);
  EXPECT_TRUE(automatic.Active());
  // Searched for, not compared whole, because the SGA offer is in the same string.
  EXPECT_NE(wire.find(Command(TELNET_WILL, TELNET_TELOPT_ECHO)), std::string::npos);
  wire.clear();
  automatic.Encode("\xFF", wire);
  EXPECT_EQ(wire, "\xFF\xFF");
}

// The mixed-case words must match as their lower-case forms do; an unknown word such as "maybe"
// yields the fallback passed in, kAuto.
TEST(TelnetModeFromEnvironment, ReadsTheSetting) {
  struct Case {
    const char* value;
    TelnetMode mode;
  } cases[] = {{"off", TelnetMode::kOff},
               {"ON", TelnetMode::kOn},
               {"Auto", TelnetMode::kAuto},
               {"", TelnetMode::kAuto},
               {"maybe", TelnetMode::kAuto}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MapEnvironment environment;
    environment.values["RACELOT_TELNET"] = c.value;
    EXPECT_EQ(TelnetModeFromEnvironment(environment, TelnetMode::kAuto), c.mode);
  }
}

} // namespace
} // namespace platform
