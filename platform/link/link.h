// The caller's link seam: the serial line or the BBS's own connection to the caller.
//
// Every operation of a link that is not open does nothing: reads give 0, the carrier counts as
// present. Bytes from the link are characters only; they are never turned into sysop keys.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class LinkBackend {
  kUart,   // a serial device through termios
  kFossil, // the BBS's connection on standard input and output ("/FD")
  kSocket, // an inherited socket descriptor (DOOR32.SYS comm type 2)
};

struct LinkSettings {
  LinkBackend backend = LinkBackend::kUart;
  int port = 1;     // COM port number; for kSocket the socket descriptor
  int irq = 0;      // UART: 0 = the port's default IRQ
  std::string rate; // the caller's connect rate: paces links with no line speed of their own
};

// The character set of the caller's terminal. The door's texts are CP437 bytes; a UTF-8 terminal
// gets each glyph byte as the UTF-8 of its character and its typed characters come back as keys.
enum class Charset {
  kCp437,
  kUtf8,
};

// FOSSIL's answer to initialisation when a driver is present.
inline constexpr int kFossilPresent = 0x1954;

// What one bounded send did.
struct SendResult {
  std::size_t taken = 0; // bytes of the text the link took: on the line, or next to go
  bool moved = false;    // something went onto the line meanwhile
  bool lost = false;     // the carrier is gone; the rest of the text is dropped
  bool queued = false;   // some of what was taken still waits for the line: call again
};

class Link {
public:
  virtual ~Link() = default;
  // Opens the link with XON/XOFF and RTS/CTS handshake, keeping the line settings the BBS made.
  // Returns the FOSSIL status word for kFossil (kFossilPresent when usable, otherwise the link
  // stays closed), else 0. Throws RuntimeError when a serial device or socket cannot be used.
  virtual int Open(const LinkSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends what the line takes of `bytes`, waiting for room on the line (or for the caller's XON
  // after an XOFF) no longer than about wait_ms in all; pacing to the connect rate is not a wait.
  // Bytes taken may still wait in the link (`queued`): a call with nothing new sends them on.
  // Stops after the current byte when the carrier is lost. No wait of a link lasts longer than
  // this: whoever sends decides between calls whether the session may go on waiting.
  virtual SendResult SendSome(std::string_view bytes, int wait_ms) = 0;
  // Sends all of `bytes` for as long as the line needs; false when the carrier was lost. For
  // tools and tests: the door sends through door::LinkSend, which runs the session's guards
  // while the line is blocked.
  bool Send(std::string_view bytes);
  // The next received character (1..255), or 0 when none is waiting. Never waits.
  virtual int ReadChar() = 0;
  virtual bool CharWaiting() = 0;
  virtual bool CarrierLost() = 0;
  virtual void FlushInput() = 0;
  // How the door's bytes are spelled on the line from now on, both ways; kept when the link is
  // closed and opened again. A paced link counts the door's characters, not the bytes a UTF-8
  // terminal gets for them, so the race runs at the same speed in both sets.
  virtual void SetCharset(Charset charset) = 0;
  // A descriptor that poll() reports readable when input or a hang-up may be waiting; -1 if none.
  virtual int WaitDescriptor() const = 0;
};

// One bounded wait of Link::Send between its checks, in milliseconds.
inline constexpr int kSendStepMs = 250;

class Environment;

// The door's link: Open chooses the back end named in the settings (serial device, standard
// input/output, inherited socket); the environment holds the sysop's link settings
// (RACELOT_COMn, RACELOT_TELNET, RACELOT_PACING) and must outlive the link.
std::unique_ptr<Link> MakeLink(const Environment& environment);

} // namespace platform
