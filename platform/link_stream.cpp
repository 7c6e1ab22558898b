// The links over a byte stream the door does not own: standard input and output, a socket.
#include "platform/link_stream.h"

#include "platform/environment.h"
#include "platform/link_signals.h"
#include "platform/link_socket.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kChunk = 256; // most characters per write between carrier checks

// True when the descriptor reports a hang-up, an error, or (a socket) the peer's end of data.
bool HungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

bool PacingOff(const Environment& environment) {
  std::string value = environment.Get("RACELOT_PACING");
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value == "off" || value == "0" || value == "no";
}

} // namespace

StreamLink::StreamLink(StreamKind kind, const Environment& environment, Clock& clock, int in_fd,
                       int out_fd)
    : kind_(kind), environment_(environment), clock_(clock), in_fd_(in_fd), out_fd_(out_fd) {}

int StreamLink::Open(const LinkSettings& settings) {
  open_ = false;
  int status = 0;
  TelnetMode fallback = TelnetMode::kOff;
  if (kind_ == StreamKind::kSocket) {
    CheckSocketDescriptor(settings.port);
    in_fd_ = out_fd_ = settings.port;
    fallback = TelnetMode::kAuto;
  } else {
    status = StdioFossilStatus(in_fd_, out_fd_);
    if (status != kFossilPresent) {
      return status;
    }
    raw_.Enter(in_fd_, out_fd_);
  }
  InstallHangupSignals();
  if (!telnet_ || telnet_fd_ != in_fd_) {
    // A new connection: nothing of an earlier one carries over.
    telnet_ = std::make_unique<TelnetCodec>(TelnetModeFromEnvironment(environment_, fallback));
    telnet_fd_ = in_fd_;
    ring_.Flush();
  }
  pacer_.reset();
  if (!PacingOff(environment_)) {
    if (const auto chars_per_second = PacedCharsPerSecond(settings.rate)) {
      pacer_.emplace(clock_, *chars_per_second);
    }
  }
  // A re-open only re-checks the connection: an ended input or a failed output is found again.
  input_ended_ = false;
  output_failed_ = false;
  open_ = true;
  std::string offers;
  telnet_->Start(offers);
  WriteAll(offers);
  return status;
}

bool StreamLink::Lost() const {
  return HangupSignalled() || input_ended_ || output_failed_;
}

bool StreamLink::Pump() {
  bool got = false;
  for (int round = 0; round < 8 && !input_ended_; ++round) {
    // A full ring leaves the rest in the kernel, unless the door waits for an XON in it.
    std::size_t room = ReceiveRing::kCapacity - ring_.Count();
    if (room == 0) {
      if (!ring_.Held()) {
        break;
      }
      room = 1;
    }
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      break;
    }
    if ((p.revents & POLLIN) == 0) {
      input_ended_ = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      break;
    }
    char buffer[512];
    const ssize_t n = read(in_fd_, buffer, std::min(room, sizeof buffer));
    if (n > 0) {
      Absorb({buffer, static_cast<std::size_t>(n)});
      got = true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      break;
    }
    input_ended_ = true; // end of file, or EIO from a terminal whose other side is gone
  }
  return got;
}

void StreamLink::Absorb(std::string_view wire) {
  std::string data;
  std::string replies;
  telnet_->Decode(wire, data, replies);
  if (charset_ == Charset::kUtf8) {
    std::string keys;
    for (const char c : data) {
      utf8_keys_.Take(static_cast<unsigned char>(c), keys);
    }
    data.swap(keys);
  }
  FlowActions actions;
  for (char c : data) {
    const FlowActions each = ring_.Receive(static_cast<unsigned char>(c));
    actions.send_xoff |= each.send_xoff;
  }
  WriteAll(replies);
  Apply(actions);
}

void StreamLink::Apply(const FlowActions& actions) {
  // There are no RTS and CTS lines on a stream; XON and XOFF go as characters.
  if (actions.send_xoff) {
    const char xoff = static_cast<char>(kXoff);
    WriteAll({&xoff, 1});
  }
  if (actions.send_xon) {
    const char xon = static_cast<char>(kXon);
    WriteAll({&xon, 1});
  }
}

bool StreamLink::WriteAll(std::string_view wire) {
  while (!wire.empty()) {
    if (Lost()) {
      return false;
    }
    pollfd p{out_fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready == 0) {
      // The far side reads nothing; it may have gone away on the input side only.
      input_ended_ = input_ended_ || (in_fd_ != out_fd_ && HungUp(in_fd_));
      continue;
    }
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      output_failed_ = true;
      return false;
    }
    const ssize_t n = write(out_fd_, wire.data(), wire.size());
    if (n > 0) {
      wire.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    } else {
      output_failed_ = true; // EPIPE (SIGPIPE is ignored), ECONNRESET, EIO
      return false;
    }
  }
  return true;
}

void StreamLink::WaitForInput(int timeout_ms) {
  pollfd p{in_fd_, POLLIN, 0};
  poll(&p, 1, timeout_ms);
}

bool StreamLink::Send(std::string_view bytes) {
  if (!open_) {
    return true;
  }
  while (!bytes.empty()) {
    Pump(); // the caller's XOFF, or a hang-up, may be waiting
    if (Lost()) {
      return false;
    }
    if (ring_.Held()) {
      WaitForInput(100);
      continue;
    }
    std::size_t chunk = std::min(bytes.size(), kChunk);
    if (pacer_) {
      chunk = pacer_->Wait(chunk);
    }
    std::string wire;
    std::string utf8;
    telnet_->Encode(Spelled(bytes.substr(0, chunk), utf8), wire);
    if (!WriteAll(wire)) {
      return false;
    }
    if (pacer_) {
      pacer_->Spend(chunk);
    }
    bytes.remove_prefix(chunk);
  }
  return !Lost();
}

int StreamLink::ReadChar() {
  if (!open_) {
    return 0;
  }
  if (ring_.Empty()) {
    Pump();
  }
  unsigned char byte = 0;
  FlowActions actions;
  const bool got = ring_.Take(byte, actions);
  Apply(actions);
  return got ? byte : 0;
}

bool StreamLink::CharWaiting() {
  if (!open_ || CarrierLost()) {
    return false;
  }
  return !ring_.Empty();
}

bool StreamLink::CarrierLost() {
  if (!open_) {
    return false;
  }
  Pump();
  if (!input_ended_ && ring_.Count() == ReceiveRing::kCapacity) {
    input_ended_ = HungUp(in_fd_); // the full ring kept Pump from reading an end of file
  }
  if (!output_failed_ && out_fd_ != in_fd_) {
    output_failed_ = HungUp(out_fd_);
  }
  return Lost();
}

void StreamLink::SetCharset(Charset charset) {
  charset_ = charset;
  utf8_keys_.Reset();
}

std::string_view StreamLink::Spelled(std::string_view bytes, std::string& utf8) const {
  if (charset_ == Charset::kCp437) {
    return bytes;
  }
  utf8.clear();
  cp437::AppendTerminalUtf8(bytes, utf8);
  return utf8;
}

void StreamLink::FlushInput() {
  if (!open_) {
    return;
  }
  utf8_keys_.Reset();
  FlowActions actions;
  for (int round = 0; round < 16; ++round) {
    const FlowActions each = ring_.Flush();
    actions.send_xon |= each.send_xon;
    if (!Pump()) {
      break;
    }
  }
  const FlowActions last = ring_.Flush();
  actions.send_xon |= last.send_xon;
  Apply(actions);
}

} // namespace platform
