// The door's context: the session record and the platform services, passed by reference to
// every routine of the door (and, through the game's own context, to the game).
#pragma once

#include "door/session/session_info.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/link.h"
#include "platform/processes.h"

#include <memory>
#include <string>
#include <string_view>

namespace door {

struct Door {
  SessionInfo session;
  platform::Console& console;
  platform::Keyboard& keyboard;
  platform::Link& link;
  platform::Clock& clock;
  platform::FileSystem& files;
  platform::Environment& environment;
  platform::Processes& processes;
  // The configuration file, left open by start-up after the door's own lines for the game's
  // line; the game closes it (resets it) after reading.
  std::unique_ptr<platform::TextInput> config_file;

  platform::ScreenModel& screen() { return console.Screen(); }
};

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
