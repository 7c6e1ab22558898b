// The line editor fed any bytes from the caller, with any length, time-out, echo and position:
// it always ends (Enter, the time-out, the inactivity guard or a dropped carrier), the line holds
// only characters 32 to 127 and never more than the length allows, the cursor stays on the
// screen, and the line is the same whether the caller's bytes arrive all at once or one by one.
#include "door/terminal/input_internal.h"
#include "fuzz/fuzz_support.h"

#include <optional>

namespace {

struct Params {
  int max_length, timeout, auto_enter, row, col, echo;
  long drop_after;
};

// The line read, or nothing when the session ended.
std::optional<std::string> Read(const Params& p, std::string_view typed, std::int64_t spacing_ms) {
  const auto rig = fuzz::MakeFuzzDoor();
  if (spacing_ms == 0) {
    rig->link.Receive(std::string(typed));
  } else {
    for (std::size_t i = 0; i < typed.size(); ++i) {
      rig->link.Receive(std::string(1, typed[i]), static_cast<std::int64_t>(i) * spacing_ms);
    }
  }
  rig->link.drop_carrier_after = p.drop_after;
  rig->door.session.connection.CarrierEventArmed = true;
  std::optional<std::string> line;
  try {
    door::GetInput(rig->door, p.max_length, p.timeout, 15, 0, p.auto_enter, "Your choice: ", 14, 0,
                   p.row, p.col, p.echo);
    line = rig->door.session.terminal.LastInput;
  } catch (const door::SessionEnd&) {
  }
  FUZZ_CHECK(fuzz::CursorOnScreen(rig->door.screen()));
  if (line && *line != "-1") {
    for (const char c : *line) {
      FUZZ_CHECK(c >= 32 && c <= 127);
    }
    FUZZ_CHECK(p.max_length <= 0 || line->size() <= static_cast<std::size_t>(p.max_length));
  }
  return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Params p{};
  p.max_length = input.Range(-1, 90);
  p.timeout = input.Range(-3, 20);
  p.auto_enter = input.Range(0, 1);
  p.row = input.Range(0, 24);
  p.col = input.Range(0, 81);
  p.echo = input.Range(0, 1);
  p.drop_after = input.Byte() % 8 == 0 ? static_cast<long>(input.Byte()) : -1;
  const std::string_view typed = input.Rest();

  const auto at_once = Read(p, typed, 0);
  const auto one_by_one = Read(p, typed, 1);
  const bool timed = (at_once && *at_once == "-1") || (one_by_one && *one_by_one == "-1");
  if (!timed && typed.find('\0') == std::string_view::npos && p.drop_after < 0) {
    FUZZ_CHECK(at_once == one_by_one);
  }
  return 0;
}
