// The links' shared receive ring and its XON/XOFF flow control.
#include "platform/link/link_ring.h"

namespace platform {

FlowActions ReceiveRing::Receive(unsigned char byte) {
  FlowActions actions;
  if (byte == kXoff) {
    held_ = true;
    return actions;
  }
  if (byte == kXon) {
    held_ = false;
    return actions;
  }
  if (byte == 0) {
    // A NUL could not be told from "nothing waiting"; kept, it would stall the reader behind it.
    return actions;
  }
  if (count_ < kCapacity) {
    bytes_[head_] = byte;
    head_ = (head_ + 1) % kCapacity;
    ++count_;
  }
  if (count_ > kStopAbove && !stop_sent_) {
    stop_sent_ = true;
    actions.send_xoff = true;
    actions.lower_rts = true;
  }
  return actions;
}

bool ReceiveRing::Take(unsigned char& byte, FlowActions& actions) {
  actions = {};
  if (count_ == 0) {
    return false;
  }
  byte = bytes_[(head_ + kCapacity - count_) % kCapacity];
  --count_;
  if (count_ < kGoBelow) {
    actions = LetGo();
  }
  return true;
}

FlowActions ReceiveRing::Flush() {
  count_ = 0;
  head_ = 0;
  return LetGo();
}

FlowActions ReceiveRing::LetGo() {
  FlowActions actions;
  if (stop_sent_) {
    stop_sent_ = false;
    actions.send_xon = true;
    actions.raise_rts = true;
  }
  return actions;
}

} // namespace platform
