// The caller's escape sequences, byte by byte, so that a sequence split over several reads is
// recognised as well as one that arrives whole.
#include "door/terminal/key_sequence.h"

namespace door {

namespace {

constexpr int kEsc = 27;

} // namespace

bool CallerKeySequence::Swallow(int byte, std::int64_t now_ms) {
  if (state_ != State::kText && now_ms - last_ms_ > kMaxGapMs) {
    state_ = State::kText;
  }
  last_ms_ = now_ms;
  if (byte == kEsc) {
    state_ = State::kEscape;
    return true;
  }
  const State state = state_;
  state_ = State::kText;
  switch (state) {
  case State::kText:
    return false;
  case State::kEscape:
    // ESC [ starts a control sequence, ESC O a single shift; ESC and anything else is the ESC
    // key on its own and then an ordinary key.
    if (byte == '[') {
      state_ = State::kControlSequence;
      return true;
    }
    if (byte == 'O') {
      state_ = State::kSingleShift;
      return true;
    }
    return false;
  case State::kControlSequence:
    if (byte >= 0x20 && byte <= 0x3F) { // parameters and intermediates
      state_ = State::kControlSequence;
      return true;
    }
    return byte >= 0x40 && byte <= 0x7E; // the final byte
  case State::kSingleShift:
    return byte >= 0x20 && byte <= 0x7E;
  }
  return false;
}

} // namespace door
