// The serial back end: the caller's modem on a serial device through termios, with a receive
// thread in place of the UART's receive interrupt. The line settings the BBS made (speed, word
// length, parity, stop bits) are kept; only the raw-mode bits change. DTR and RTS are raised at
// open; close puts back the saved settings and modem lines and never hangs up the modem.
//
// COM n is /dev/ttyS(n-1) unless RACELOT_COMn names another device; any other port number is an
// I/O base address (1016 = 0x3F8), found through the kernel's list of serial ports.
#pragma once

#include "platform/link/link.h"
#include "platform/link/link_ring.h"
#include "platform/screen/cp437.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <termios.h>
#include <thread>

namespace platform {

class Environment;

// The modem-control and modem-status lines of the serial device, as TIOCM_* bits (TIOCM_CAR is
// DCD, TIOCM_CTS, TIOCM_RTS, TIOCM_DTR). Tests put a double here to drop the carrier or hold CTS.
class ModemLines {
public:
  virtual ~ModemLines() = default;
  // The lines now; none when the device has no modem lines (a pseudo-terminal), in which case
  // the carrier and CTS count as present.
  virtual std::optional<int> Get() = 0;
  virtual void Raise(int bits) = 0;
  virtual void Lower(int bits) = 0;
};

// The device's own lines through TIOCMGET, TIOCMBIS and TIOCMBIC.
std::shared_ptr<ModemLines> MakeDeviceModemLines(int fd);

using ModemLinesFactory = std::function<std::shared_ptr<ModemLines>(int fd)>;

struct UartDevices {
  std::string sysfs_tty = "/sys/class/tty"; // the kernel's list of ttys, with each port address
  ModemLinesFactory modem_lines;            // empty: the device's own lines
};

class UartLink final : public Link {
public:
  // `environment` must outlive the link.
  UartLink(const Environment& environment, UartDevices devices = {});
  ~UartLink() override;

  // Throws RuntimeError (device I/O error) when the device cannot be opened as a terminal.
  int Open(const LinkSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  SendResult SendSome(std::string_view bytes, int wait_ms) override;
  int ReadChar() override;
  bool CharWaiting() override;
  bool CarrierLost() override;
  void FlushInput() override;
  int WaitDescriptor() const override { return IsOpen() ? ready_fd_ : -1; }
  void SetCharset(Charset charset) override;

  // Characters in the receive ring (for tests and diagnostics).
  std::size_t Waiting();

private:
  void ReceiveLoop();
  enum class SendOutcome { kSent, kLost, kBlocked };
  // Waits for CTS and for the caller's XON until `until`, then writes the byte.
  SendOutcome SendOne(unsigned char byte, std::chrono::steady_clock::time_point until);
  // Puts the ring's answers on the line; called without the ring lock held.
  void Apply(const FlowActions& actions);
  bool WriteByte(unsigned char byte);
  bool LostNow();
  void MarkReady(); // with ring lock held: wakes the door's idle wait
  void ClearReady();

  const Environment& environment_;
  UartDevices devices_;
  int fd_ = -1;
  int ready_fd_ = -1; // eventfd: readable while characters wait or after a hang-up
  int stop_fd_ = -1;  // eventfd: stops the receive thread
  termios saved_termios_{};
  std::optional<int> saved_lines_;
  std::shared_ptr<ModemLines> lines_;
  std::thread receiver_;

  std::mutex ring_mutex_;
  std::condition_variable released_; // the hold ended or the line went down
  ReceiveRing ring_;
  std::mutex write_mutex_;
  std::atomic<bool> hung_up_{false};
  std::atomic<Charset> charset_{Charset::kCp437};
  cp437::Utf8Keys utf8_keys_; // the receive thread's, under ring_mutex_
  std::string spelling_;      // the rest of a character's UTF-8 that a blocked send began
};

} // namespace platform
