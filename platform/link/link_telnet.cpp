// The TELNET protocol on a link, through libtelnet.
#include "platform/link/link_telnet.h"

#include "platform/environment.h"
#include "platform/settings.h"

#include <array>
#include <libtelnet.h>

namespace platform {

namespace {

// The options the door agrees to; libtelnet refuses every other one.
//   BINARY: eight-bit CP437 both ways.
//   SGA:    character at a time, no go-ahead.
//   ECHO:   the door echoes; the caller's client must not.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

constexpr char kIac = static_cast<char>(0xFF);

} // namespace

TelnetMode TelnetModeFromEnvironment(const Environment& environment, TelnetMode fallback) {
  constexpr std::array<std::string_view, 3> kWords = {"off", "on", "auto"}; // by TelnetMode
  const std::string word =
      SettingWord(environment, "RACELOT_TELNET", kWords[static_cast<std::size_t>(fallback)]);
  if (word == "off") {
    return TelnetMode::kOff;
  }
  return word == "on" ? TelnetMode::kOn : TelnetMode::kAuto;
}

TelnetCodec::TelnetCodec(TelnetMode mode) : mode_(mode) {}

TelnetCodec::~TelnetCodec() {
  if (telnet_ != nullptr) {
    telnet_free(telnet_);
  }
}

void TelnetCodec::Start(std::string& wire) {
  if (mode_ == TelnetMode::kOn && telnet_ == nullptr) {
    Activate(wire);
  }
}

void TelnetCodec::Activate(std::string& wire) {
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  if (telnet_ == nullptr) {
    return;
  }
  wire_ = &wire;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  wire_ = nullptr;
}

void TelnetCodec::Decode(std::string_view in, std::string& data, std::string& wire) {
  if (telnet_ == nullptr) {
    const std::size_t iac = mode_ == TelnetMode::kAuto ? in.find(kIac) : std::string_view::npos;
    if (iac == std::string_view::npos) {
      data.append(in);
      return;
    }
    data.append(in.substr(0, iac));
    Activate(wire);
    if (telnet_ == nullptr) {
      data.append(in.substr(iac));
      return;
    }
    in.remove_prefix(iac);
  }
  data_ = &data;
  wire_ = &wire;
  // One byte at a time: after a broken subnegotiation libtelnet treats the rest of the buffer
  // differently from bytes that come later, so the caller's bytes would otherwise depend on how
  // the network cut them.
  for (std::size_t i = 0; i < in.size(); ++i) {
    telnet_recv(telnet_, in.data() + i, 1);
  }
  data_ = nullptr;
  wire_ = nullptr;
}

void TelnetCodec::Encode(std::string_view out, std::string& wire) {
  if (telnet_ == nullptr) {
    wire.append(out);
    return;
  }
  wire_ = &wire;
  telnet_send(telnet_, out.data(), out.size());
  wire_ = nullptr;
}

void TelnetCodec::Data(std::string_view bytes) {
  for (char c : bytes) {
    // The NVT's end of line is CR LF, and a bare CR is sent as CR NUL: both are one Enter.
    if (after_cr_ && (c == '\0' || c == '\n')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (data_ != nullptr) {
      data_->push_back(c);
    }
  }
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& codec = *static_cast<TelnetCodec*>(self);
  switch (event->type) {
  case TELNET_EV_DATA:
    codec.Data({event->data.buffer, event->data.size});
    break;
  case TELNET_EV_SEND:
    if (codec.wire_ != nullptr) {
      codec.wire_->append(event->data.buffer, event->data.size);
    }
    break;
  default:
    // Commands, negotiations (already answered by libtelnet), subnegotiations and protocol
    // warnings never reach the door.
    break;
  }
}

} // namespace platform
