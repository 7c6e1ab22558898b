// racelot-admin: the sysop's tool for the players and the scoreboard (see tools/admin_tool.h).
// It runs in a door context of its own with no caller: a headless screen and a link that is
// never opened.
#include "door/terminal/door.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/link/link.h"
#include "platform/processes.h"
#include "platform/system_log.h"
#include "tools/admin_tool.h"

#include <iostream>

int main(int argc, char** argv) {
  platform::ProcessEnvironment environment;
  platform::SystemClock clock;
  platform::LocalConsole local = platform::HeadlessLocalConsole();
  const auto link = platform::MakeLink(environment);
  const auto files = platform::MakeDosFileSystem(environment);
  platform::SystemProcesses processes;
  const auto system_log = platform::MakeSystemLog(environment);
  door::Door door{{},     *local.console, *local.keyboard, *link,       clock,
                  *files, environment,    processes,       *system_log, nullptr};
  return tools::RunAdminTool({argv + 1, argv + argc}, std::cout, std::cerr, door);
}
