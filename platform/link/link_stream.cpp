// The links over a byte stream the door does not own: standard input and output, a socket.
#include "platform/link/link_stream.h"

#include "platform/environment.h"
#include "platform/link/link_signals.h"
#include "platform/link/link_socket.h"
#include "platform/settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kChunk = 256;      // most characters taken at once
constexpr std::size_t kMaxQueued = 4096; // most encoded bytes waiting for the line
// How long after a sleep for the line that found nothing on the input a write still needs no
// look of its own: the run that follows the sleep is made in well under a millisecond.
constexpr std::int64_t kQuietMs = 1;

// The door's own open file description of the terminal or pipe the BBS handed it, non-blocking for
// the whole session: the BBS's description (and its O_NONBLOCK flag) is never touched, and
// nothing is left to restore when the door ends, however it ends. -1 where the object cannot be
// opened again (a socket, a device the door may not open): those writes take another way.
int OpenOwnDescription(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    return -1;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat own_st {};
  if (own >= 0 && (fstat(own, &own_st) != 0 || own_st.st_ino != st.st_ino ||
                   own_st.st_dev != st.st_dev || own_st.st_rdev != st.st_rdev)) {
    close(own);
    return -1;
  }
  return own;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// True when the descriptor reports a hang-up, an error, or (a socket) the peer's end of data.
bool HungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

} // namespace

StreamLink::StreamLink(StreamKind kind, const Environment& environment, Clock& clock, int in_fd,
                       int out_fd)
    : kind_(kind), environment_(environment), clock_(clock), in_fd_(in_fd), out_fd_(out_fd) {}

StreamLink::~StreamLink() {
  if (own_out_fd_ >= 0) {
    close(own_out_fd_);
  }
}

void StreamLink::Close() {
  // What the door sent last (a farewell, the screen before a pause) still reaches the line.
  if (open_ && !queued_.empty()) {
    SendSome({}, kSendStepMs);
  }
  open_ = false;
}

ssize_t StreamLink::WriteWithoutWaiting(std::string_view bytes) {
  if (out_socket_) {
    return send(out_fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  if (own_out_fd_ >= 0) {
    return write(own_out_fd_, bytes.data(), bytes.size());
  }
  // A description the door could not open for itself: non-blocking for the length of the write.
  const int flags = fcntl(out_fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
    fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK);
  }
  const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
  const int error = errno;
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
    fcntl(out_fd_, F_SETFL, flags);
  }
  errno = error;
  return n;
}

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
  out_socket_ = IsSocket(out_fd_);
  if (!out_socket_ && own_out_fd_ < 0) {
    own_out_fd_ = OpenOwnDescription(out_fd_);
  }
  InstallHangupSignals();
  if (!telnet_ || telnet_fd_ != in_fd_) {
    // A new connection: nothing of an earlier one carries over.
    telnet_ = std::make_unique<TelnetCodec>(TelnetModeFromEnvironment(environment_, fallback));
    telnet_fd_ = in_fd_;
    ring_.Flush();
  }
  pacer_.reset();
  if (SettingOn(environment_, "RACELOT_PACING")) {
    if (const auto chars_per_second = PacedCharsPerSecond(settings.rate)) {
      pacer_.emplace(clock_, *chars_per_second);
    }
  }
  // A re-open only re-checks the connection: an ended input or a failed output is found again.
  input_ended_ = false;
  output_failed_ = false;
  open_ = true;
  queued_.clear();
  std::string offers;
  telnet_->Start(offers);
  Queue(offers);
  return status;
}

bool StreamLink::Lost() const {
  return HangupSignalled() || input_ended_ || output_failed_;
}

bool StreamLink::Pump() {
  bool got = false;
  // A bounded read each time: a flood costs the door no more than the caller's line delivers.
  for (int round = 0; round < 8 && !input_ended_; ++round) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      break;
    }
    if ((p.revents & POLLIN) == 0) {
      input_ended_ = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      break;
    }
    char buffer[4096];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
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
  // A full ring drops the rest; the flow-control answers are for a serial line only.
  for (char c : data) {
    ring_.Receive(static_cast<unsigned char>(c));
  }
  Queue(replies);
}

void StreamLink::Queue(std::string_view wire) {
  // A caller who asks and never reads cannot make the queue grow without bound.
  if (queued_.size() + wire.size() > kMaxQueued) {
    return;
  }
  queued_ += wire;
  WriteQueued();
}

bool StreamLink::WriteQueued() {
  bool moved = false;
  // The caller's XOFF holds everything, the text already queued included.
  while (!queued_.empty() && !ring_.Held() && !Lost()) {
    const ssize_t n = WriteWithoutWaiting(queued_);
    if (n > 0) {
      queued_.erase(0, static_cast<std::size_t>(n));
      moved = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      output_failed_ = true; // EPIPE (SIGPIPE is ignored), ECONNRESET, EIO
    }
  }
  line_blocked_ = !queued_.empty();
  return moved;
}

void StreamLink::WaitForLine(bool for_room, int timeout_ms) {
  // A hang-up shows on the input however full the output is: POLLHUP, POLLERR and, for a
  // socket, POLLRDHUP (the caller's FIN). Input is read on, also what the ring cannot take: a
  // caller's XON may be in it, and a socket's FIN only arrives once what came before is read.
  constexpr short input_events = POLLRDHUP | POLLIN;
  const short output_events = for_room ? POLLOUT : 0;
  pollfd p[2] = {{in_fd_, input_events, 0}, {out_fd_, output_events, 0}};
  const bool one = in_fd_ == out_fd_;
  if (one) {
    p[0].events = static_cast<short>(p[0].events | output_events);
  }
  if (poll(p, one ? 1 : 2, timeout_ms) <= 0) {
    return; // nothing, or a signal that Lost() sees
  }
  const bool room = (p[one ? 0 : 1].revents & POLLOUT) != 0;
  // A half-closed socket: the caller has gone. A hang-up of a terminal or pipe counts once
  // nothing more goes out either.
  const bool fin = (p[0].revents & POLLRDHUP) != 0;
  const bool hung_up = (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !room;
  input_ended_ = input_ended_ || fin || hung_up;
  if (!one && (p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    output_failed_ = true;
  }
}

void StreamLink::WaitForRun(Pacer& pacer) {
  // The sleep watches the input: what the caller sends meanwhile (a key, an XOFF, a hang-up)
  // cuts it short and is read at once, and a sleep nothing cut short needs no look of its own.
  for (std::int64_t ms; (ms = pacer.MsUntilRun(pacer.Run())) > 0;) {
    if (!clock_.WaitForInput(in_fd_, -1, ms)) {
      quiet_at_ms_ = clock_.MonotonicMs();
      continue;
    }
    Pump();
    if (Lost() || ring_.Held()) {
      return;
    }
  }
}

SendResult StreamLink::SendSome(std::string_view bytes, int wait_ms) {
  SendResult result;
  if (!open_) {
    result.taken = bytes.size();
    return result;
  }
  const bool last = bytes.empty(); // a call with nothing new sends on everything taken
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Take what the pacing allows now into a run; nothing is written yet.
    while (!bytes.empty() && queued_.size() < kMaxQueued / 2 && !ring_.Held()) {
      std::size_t chunk = std::min(bytes.size(), kChunk);
      if (pacer_) {
        chunk = pacer_->Available(chunk);
        if (chunk == 0) {
          break;
        }
        pacer_->Spend(chunk);
      }
      std::string utf8;
      telnet_->Encode(Spelled(bytes.substr(0, chunk), utf8), queued_);
      bytes.remove_prefix(chunk);
      result.taken += chunk;
    }
    // A paced run waits for the door's next text while the line could still carry more of it
    // now: the call that has to wait for the pacing, or one with nothing new, writes it. One
    // write for each wake-up of the pacing, however far its sleep overran.
    if (pacer_ && bytes.empty() && !last && !line_blocked_ && !Lost() && pacer_->Available(1) > 0) {
      return result;
    }
    // The caller's XOFF or XON, or a hang-up, may be waiting, unless the sleep for this run has
    // just watched the input and nothing came.
    if ((!queued_.empty() || ring_.Held()) && clock_.MonotonicMs() - quiet_at_ms_ > kQuietMs) {
      Pump();
    }
    if (WriteQueued()) {
      result.moved = true;
    }
    if (Lost()) {
      result.lost = true;
      return result;
    }
    if (queued_.empty() && bytes.empty()) {
      return result;
    }
    if (queued_.empty() && !ring_.Held()) {
      // The line has carried all it may for now: sleep until a whole run may go, the door's
      // later texts included.
      if (pacer_) {
        WaitForRun(*pacer_);
      }
      continue;
    }
    // Blocked: the line takes nothing, or the caller's XOFF holds the output.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    if (waited >= wait_ms) {
      result.queued = !queued_.empty();
      return result;
    }
    WaitForLine(!ring_.Held(), static_cast<int>(std::min<std::int64_t>(wait_ms - waited, 100)));
  }
}

int StreamLink::ReadChar() {
  if (!open_) {
    return 0;
  }
  WriteQueued(); // a run the door left behind before it asked for a key
  if (ring_.Empty()) {
    Pump();
  }
  unsigned char byte = 0;
  FlowActions ignored; // no flow control toward a stream's caller
  return ring_.Take(byte, ignored) ? byte : 0;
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
  WriteQueued();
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
  for (int round = 0; round < 16; ++round) {
    ring_.Flush();
    if (!Pump()) {
      break;
    }
  }
  ring_.Flush();
}

} // namespace platform
