// The caller's link seam: the serial line or the BBS's own connection to the caller.
//
// Every operation of a link that is not open does nothing: reads give 0, the carrier counts as
// present. Bytes from the link are characters only; they are never turned into sysop keys.
#pragma once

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

class Link {
public:
  virtual ~Link() = default;
  // Opens the link with XON/XOFF and RTS/CTS handshake, keeping the line settings the BBS made.
  // Returns the FOSSIL status word for kFossil (kFossilPresent when usable, otherwise the link
  // stays closed), else 0. Throws RuntimeError when a serial device or socket cannot be used.
  virtual int Open(const LinkSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Sends the bytes one by one; stops after the current byte when the carrier is lost and then
  // returns false.
  virtual bool Send(std::string_view bytes) = 0;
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

class Environment;

// The door's link: Open chooses the back end named in the settings (serial device, standard
// input/output, inherited socket); the environment holds the sysop's link settings
// (RACELOT_COMn, RACELOT_TELNET, RACELOT_PACING) and must outlive the link.
std::unique_ptr<Link> MakeLink(const Environment& environment);

} // namespace platform
