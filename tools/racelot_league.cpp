// racelot-league: the sysop's tool for league play across boards (see tools/league_tool.h).
#include "platform/clock.h"
#include "platform/environment.h"
#include "tools/league_tool.h"

#include <iostream>

int main(int argc, char** argv) {
  platform::ProcessEnvironment environment;
  platform::SystemClock clock;
  return tools::RunLeagueTool({argv + 1, argv + argc}, std::cout, std::cerr, environment, clock);
}
