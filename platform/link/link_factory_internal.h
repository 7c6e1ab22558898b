// The door's link: one object for the whole run whose Open picks the back end the settings name.
// Each back end is kept once made, so that closing and re-opening the link (the idle port
// refresh) keeps what belongs to the connection: the TELNET state, a terminal's saved mode.
// Other code makes it through MakeLink (link.h); the devices are for the factory's tests.
#pragma once

#include "platform/clock.h"
#include "platform/link/link.h"
#include "platform/link/link_stream.h"
#include "platform/link/link_uart.h"

#include <memory>

namespace platform {

// Where the back ends find their devices; tests give pseudo-terminals and doubles.
struct LinkDevices {
  int stdin_fd = 0;
  int stdout_fd = 1;
  UartDevices uart;
};

class DoorLink final : public Link {
public:
  // `environment` must outlive the link.
  DoorLink(const Environment& environment, LinkDevices devices = {});

  int Open(const LinkSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return current_ != nullptr && current_->IsOpen(); }
  SendResult SendSome(std::string_view bytes, int wait_ms) override {
    return IsOpen() ? current_->SendSome(bytes, wait_ms) : SendResult{.taken = bytes.size()};
  }
  int ReadChar() override { return IsOpen() ? current_->ReadChar() : 0; }
  bool CharWaiting() override { return IsOpen() && current_->CharWaiting(); }
  bool CarrierLost() override { return IsOpen() && current_->CarrierLost(); }
  void FlushInput() override {
    if (IsOpen()) {
      current_->FlushInput();
    }
  }
  int WaitDescriptor() const override { return IsOpen() ? current_->WaitDescriptor() : -1; }
  void SetCharset(Charset charset) override;

private:
  const Environment& environment_;
  LinkDevices devices_;
  SystemClock clock_;
  std::unique_ptr<UartLink> uart_;
  std::unique_ptr<StreamLink> stdio_;
  std::unique_ptr<StreamLink> socket_;
  Link* current_ = nullptr;
  Charset charset_ = Charset::kCp437; // given to whichever back end opens next
};

} // namespace platform
