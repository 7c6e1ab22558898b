// TELNET input fed any bytes from the line, in each mode: the caller's characters and the answers
// are the same whether the bytes come in one piece or one by one, never more characters come out
// than went in, and what the door encodes reaches a TELNET peer unchanged.
#include "fuzz/fuzz_support.h"
#include "platform/link/link_telnet.h"

namespace {

struct Decoded {
  std::string data;
  std::string wire;
};

Decoded DecodeInPieces(platform::TelnetMode mode, std::string_view in, std::size_t piece) {
  platform::TelnetCodec codec(mode);
  Decoded out;
  codec.Start(out.wire);
  for (std::size_t at = 0; at < in.size(); at += piece) {
    codec.Decode(in.substr(at, piece), out.data, out.wire);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const unsigned selector = input.Byte();
  const platform::TelnetMode mode = selector % 3 == 0   ? platform::TelnetMode::kOff
                                    : selector % 3 == 1 ? platform::TelnetMode::kOn
                                                        : platform::TelnetMode::kAuto;
  const std::string_view in = input.Rest();

  const Decoded whole = DecodeInPieces(mode, in, in.size() + 1);
  const Decoded bytewise = DecodeInPieces(mode, in, 1);
  FUZZ_CHECK(whole.data == bytewise.data);
  FUZZ_CHECK(whole.wire == bytewise.wire);
  FUZZ_CHECK(whole.data.size() <= in.size());
  if (mode == platform::TelnetMode::kOff) {
    FUZZ_CHECK(whole.data == in && whole.wire.empty());
  }

  // The door's output through its codec and a peer's: the same characters, CR aside (CR LF and
  // CR NUL read as one Enter).
  if (in.find('\r') == std::string_view::npos) {
    platform::TelnetCodec door(platform::TelnetMode::kOn);
    platform::TelnetCodec peer(platform::TelnetMode::kOn);
    std::string wire, answers, received;
    door.Start(wire);
    door.Encode(in, wire);
    std::string peer_wire;
    peer.Start(peer_wire);
    peer.Decode(wire, received, answers);
    FUZZ_CHECK(received == in);
  }
  return 0;
}
