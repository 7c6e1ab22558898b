// The receive buffer every link back end shares: a ring of 2048 characters with the line's
// flow control. XOFF (Ctrl-S) and XON (Ctrl-Q) from the caller hold and release the door's output
// and are never stored. When more than 1536 characters wait, the far end is asked to stop (XOFF
// sent, RTS lowered); once fewer than 512 remain after a read it may go on (XON, RTS raised).
//
// The ring itself is not thread-safe: a back end with a receive thread guards it with a mutex.
// It only decides; the back end puts the answers on the line. Only a serial line gets them: the
// stream links (standard input/output, socket) drop what the ring cannot hold instead.
#pragma once

#include <array>
#include <cstddef>

namespace platform {

inline constexpr unsigned char kXon = 17;  // Ctrl-Q
inline constexpr unsigned char kXoff = 19; // Ctrl-S

// What the back end has to do on the line after a ring operation.
struct FlowActions {
  bool send_xoff = false;
  bool send_xon = false;
  bool lower_rts = false;
  bool raise_rts = false;
};

class ReceiveRing {
public:
  static constexpr std::size_t kCapacity = 2048;
  static constexpr std::size_t kStopAbove = 1536; // more than this many waiting: stop the caller
  static constexpr std::size_t kGoBelow = 512;    // fewer than this after a read: let it go on

  // One character from the line. Flow-control characters change the hold; NUL is dropped; others
  // are stored (dropped when the ring is full: the caller was asked to stop long before).
  FlowActions Receive(unsigned char byte);
  // Takes the oldest character into `byte`; false when none waits.
  bool Take(unsigned char& byte, FlowActions& actions);
  // Discards everything waiting and lets the caller go on again.
  FlowActions Flush();

  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // True while the caller's XOFF holds the door's output.
  bool Held() const { return held_; }
  // A lost connection releases the hold so that no send waits for an XON that never comes.
  void ReleaseHold() { held_ = false; }
  bool StopSent() const { return stop_sent_; }

private:
  FlowActions LetGo();

  std::array<unsigned char, kCapacity> bytes_{};
  std::size_t head_ = 0; // next free slot
  std::size_t count_ = 0;
  bool held_ = false;
  bool stop_sent_ = false; // XOFF sent and RTS lowered, until the reader catches up
};

} // namespace platform
