// The links over a byte stream that the door does not own: the BBS's connection on standard
// input and output, and an inherited socket. The door polls, reads and writes the descriptors
// and never closes them; closing and re-opening the link (the idle port refresh) only re-checks
// them. Carrier is lost at end of file or hang-up of the input (a socket's FIN included), on a
// failed write, and on SIGHUP or SIGTERM. Output is paced to the caller's connect rate,
// optionally spoken in TELNET.
//
// Input is read only when the door asks (ReadChar, CharWaiting, CarrierLost, and during a send
// to see the caller's XOFF), so no thread is needed: the kernel's buffer holds the rest. What
// arrives beyond the ring is dropped; no flow-control byte is ever sent to the caller, whose
// terminal would show it. Writes never block: what the line does not take yet waits in a small
// queue of encoded bytes, and a send waits for room only as long as it is allowed to.
//
// A paced line is written a run at a time (20 ms of the line): the door's short texts gather in
// the queue while the pacing allows them, and go out together when the next text has to wait for
// the line, when the door sends nothing new (LinkSend's last call), reads or checks the line, or
// closes it. A terminal or pipe is written through the door's own open file description of it,
// non-blocking for the whole session, so that the one the BBS shares with the door keeps its
// flags; a socket is written with MSG_DONTWAIT.
#pragma once

#include "platform/clock.h"
#include "platform/link/link.h"
#include "platform/link/link_pacing.h"
#include "platform/link/link_ring.h"
#include "platform/link/link_stdio.h"
#include "platform/link/link_telnet.h"
#include "platform/screen/cp437.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

class Environment;

enum class StreamKind {
  kStdio,  // the BBS's connection on the given input and output descriptors
  kSocket, // the socket descriptor named in the settings' port
};

class StreamLink final : public Link {
public:
  // `environment` and `clock` must outlive the link. For kStdio the descriptors are the door's
  // standard input and output unless a test gives others.
  StreamLink(StreamKind kind, const Environment& environment, Clock& clock, int in_fd = 0,
             int out_fd = 1);
  ~StreamLink() override;
  StreamLink(const StreamLink&) = delete;
  StreamLink& operator=(const StreamLink&) = delete;

  // kStdio: the FOSSIL status (kFossilPresent when usable; otherwise the link stays closed).
  // kSocket: 0, or throws RuntimeError when the port is not an open socket.
  int Open(const LinkSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  SendResult SendSome(std::string_view bytes, int wait_ms) override;
  int ReadChar() override;
  bool CharWaiting() override;
  bool CarrierLost() override;
  void FlushInput() override;
  int WaitDescriptor() const override { return open_ ? in_fd_ : -1; }
  void SetCharset(Charset charset) override;

  std::size_t Waiting() const { return ring_.Count(); }
  bool TelnetActive() const { return telnet_ && telnet_->Active(); }
  // Puts a terminal on the descriptors back into the mode it had (also done at exit).
  void RestoreTerminal() { raw_.Restore(); }

private:
  // Reads what is waiting on the input, up to 32 KiB at a time (what the ring cannot hold is
  // dropped); false when nothing was there.
  bool Pump();
  void Absorb(std::string_view wire);
  // Queues protocol bytes (TELNET answers) out of the pacing and writes what the line takes now.
  void Queue(std::string_view wire);
  // Writes what the line takes of the queue without waiting, unless the caller's XOFF holds the
  // output; true when anything went.
  bool WriteQueued();
  // One write of the queue's bytes that never waits.
  ssize_t WriteWithoutWaiting(std::string_view bytes);
  // The door's bytes as the caller's terminal takes them: themselves for CP437, else their UTF-8
  // in `utf8`. After the pacing has counted them.
  std::string_view Spelled(std::string_view bytes, std::string& utf8) const;
  bool Lost() const;
  // Sleeps until the pacing lets a whole run go, reading what the caller sends meanwhile.
  void WaitForRun(Pacer& pacer);
  // Waits at most timeout_ms for room on the line (when `for_room`), for input while the
  // caller's XOFF holds the output, or for a hang-up; notes a hang-up it sees.
  void WaitForLine(bool for_room, int timeout_ms);

  StreamKind kind_;
  const Environment& environment_;
  Clock& clock_;
  int in_fd_;
  int out_fd_;
  int own_out_fd_ = -1; // the door's own non-blocking description of out_fd_, when it has one
  bool out_socket_ = false;
  bool open_ = false;
  bool input_ended_ = false; // end of file, hang-up or a read error
  bool output_failed_ = false;
  std::string queued_;        // encoded bytes the line has not taken yet
  bool line_blocked_ = false; // the last write left bytes the line (or the caller's XOFF) held
  // When a sleep for the line last ended with nothing on the input.
  std::int64_t quiet_at_ms_ = std::numeric_limits<std::int64_t>::min() / 2;
  ReceiveRing ring_;
  TerminalRawMode raw_;
  std::unique_ptr<TelnetCodec> telnet_;
  int telnet_fd_ = -1; // the descriptor the codec's state belongs to
  std::optional<Pacer> pacer_;
  Charset charset_ = Charset::kCp437;
  cp437::Utf8Keys utf8_keys_;
};

} // namespace platform
