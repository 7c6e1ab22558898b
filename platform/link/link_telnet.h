// The TELNET protocol on a link (RFC 854 and the option rules of RFC 1143, through libtelnet),
// for BBS programs that hand the door a raw TCP connection. Output has 0xFF doubled; the caller's
// commands, negotiations and subnegotiations are taken out of the input; CR NUL and CR LF read as
// one CR (Enter); IAC IAC reads as 0xFF. Only BINARY, SGA and ECHO are agreed to; the door offers
// WILL ECHO and WILL SGA so that the caller's client does not echo locally.
//
// In automatic mode the codec passes bytes through untouched until the peer sends its first IAC,
// and speaks TELNET from there on.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace platform {

class Environment;

enum class TelnetMode { kOff, kOn, kAuto };

// RACELOT_TELNET: off, on or auto (the switches' words for off and on too); `fallback` when
// unset or unknown.
TelnetMode TelnetModeFromEnvironment(const Environment& environment, TelnetMode fallback);

class TelnetCodec {
public:
  explicit TelnetCodec(TelnetMode mode);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // In mode on, appends the door's opening offers to `wire` (once).
  void Start(std::string& wire);
  // Bytes from the line: the caller's characters go to `data`, answers to `wire`.
  void Decode(std::string_view in, std::string& data, std::string& wire);
  // The door's characters, as they go on the line.
  void Encode(std::string_view out, std::string& wire);
  bool Active() const { return telnet_ != nullptr; }

private:
  void Activate(std::string& wire);
  void Data(std::string_view bytes);
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);

  TelnetMode mode_;
  telnet_t* telnet_ = nullptr;
  bool after_cr_ = false;       // the last character was CR: a NUL or LF after it is dropped
  std::string* data_ = nullptr; // where the current Decode puts characters
  std::string* wire_ = nullptr; // where protocol bytes go
};

} // namespace platform
