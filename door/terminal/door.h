// The door's context: the session record and the platform services, passed by reference to
// every routine of the door (and, through the game's own context, to the game).
#pragma once

#include "door/core/session_end.h"
#include "door/core/session_info.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/link/link.h"
#include "platform/processes.h"
#include "platform/system_log.h"

#include <memory>
#include <string>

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
  // Where the session log's and the error log's lines go when the door's folder takes neither.
  platform::SystemLog& system_log;
  // The configuration file, left open by start-up after the door's own lines for the game's
  // line; the game closes it (resets it) after reading.
  std::unique_ptr<platform::TextInput> config_file;

  platform::ScreenModel& screen() { return console.Screen(); }
};

} // namespace door
