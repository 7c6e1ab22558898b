// How a session ends: the one exception that every guard, the sysop's end key and the game throw
// to leave, with its reason, and the marker that the door's exit or error exit has finished.
#pragma once

#include <string_view>

namespace door {

// Why a session ended. The exit's mode follows from it: after a lost carrier (or a machine the
// door cannot run on) nobody is left to read the closing messages.
enum class EndReason {
  kQuit,     // the caller chose to leave
  kCarrier,  // the caller's line is gone
  kTime,     // the caller's time ran out
  kIdle,     // the caller pressed nothing for too long
  kSysop,    // the sysop's end key
  kNoDos,    // start-up: the operating system is too old
  kNoFossil, // start-up: the caller's link did not open
  kNoAnsi,   // start-up: the caller's terminal has no ANSI
};

// "Y": the closing messages are shown; "N": none.
constexpr std::string_view ExitMode(EndReason reason) {
  return reason == EndReason::kCarrier || reason == EndReason::kNoDos ? "N" : "Y";
}

// The session is over: a guard, the sysop or the game asks for the door's exit. The top level
// catches it and runs DoorExit with the reason's mode.
struct SessionEnd {
  EndReason reason;
  std::string_view mode() const { return ExitMode(reason); }
};

// DoorExit or DoorError has finished: the program ends with exit code 0.
struct ProgramEnd {};

} // namespace door
