// A caller's terminal sends its cursor, function and editing keys as escape sequences: ESC [
// parameters and a final byte, or ESC O and one character. The line editor takes such a
// sequence as one key and ignores it whole: it is never text, and never a sysop key.
#pragma once

#include <cstdint>

namespace door {

class CallerKeySequence {
public:
  // The most a terminal's sequence may pause between two of its bytes. A byte that comes later
  // is the caller's own key again: an ESC pressed on its own never swallows what follows it.
  static constexpr std::int64_t kMaxGapMs = 500;

  // Takes the caller's next byte, received at `now_ms` on a monotonic clock. True when it is
  // part of an escape sequence (its ESC included), which the editor then ignores. A control
  // character inside a sequence ends it and is the caller's own key (Enter stays Enter).
  bool Swallow(int byte, std::int64_t now_ms);

private:
  enum class State { kText, kEscape, kControlSequence, kSingleShift };
  State state_ = State::kText;
  std::int64_t last_ms_ = 0;
};

} // namespace door
