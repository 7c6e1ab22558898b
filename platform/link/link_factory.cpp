// The door's one link object, and the back end its settings pick when it opens.
#include "platform/link/link_factory_internal.h"

namespace platform {

// Forwards the link calls to one of three back ends, each made at its first Open and reused later.
// Open closes the current one, switches to the one chosen and gives it the remembered character
// set before opening it. Send repeats bounded sends until nothing is left or queued.
DoorLink::DoorLink(const Environment& environment, LinkDevices devices)
    : environment_(environment), devices_(std::move(devices)) {}

int DoorLink::Open(const LinkSettings& settings) {
  // Must come before current_ changes: the old back end would otherwise stay open with no pointer
  // left for Close to reach it.
  Close();
  switch (settings.backend) {
  case LinkBackend::kUart:
    if (!uart_) {
      uart_ = std::make_unique<UartLink>(environment_, devices_.uart);
    }
    current_ = uart_.get();
    break;
  case LinkBackend::kFossil:
    if (!stdio_) {
      stdio_ = std::make_unique<StreamLink>(StreamKind::kStdio, environment_, clock_,
                                            devices_.stdin_fd, devices_.stdout_fd);
    }
    current_ = stdio_.get();
    break;
  case LinkBackend::kSocket:
    if (!socket_) {
      socket_ = std::make_unique<StreamLink>(StreamKind::kSocket, environment_, clock_);
    }
    current_ = socket_.get();
    break;
  }
  current_->SetCharset(charset_);
  return current_->Open(settings);
}

void DoorLink::SetCharset(Charset charset) {
  charset_ = charset;
  if (current_ != nullptr) {
    current_->SetCharset(charset);
  }
}

void DoorLink::Close() {
  if (current_ != nullptr) {
    current_->Close();
  }
}

bool Link::Send(std::string_view bytes) {
  // The last call has nothing new: it sends on what a paced link gathered.
  for (bool last = bytes.empty();;) {
    const SendResult result = SendSome(bytes, kSendStepMs);
    if (result.lost) {
      return false;
    }
    // A step may take nothing while the line is blocked; the same text is then offered again, with
    // no limit on the rounds.
    bytes.remove_prefix(result.taken);
    if (bytes.empty() && !result.queued && last) {
      return true;
    }
    last = bytes.empty();
  }
}

std::unique_ptr<Link> MakeLink(const Environment& environment) {
  return std::make_unique<DoorLink>(environment);
}

} // namespace platform
