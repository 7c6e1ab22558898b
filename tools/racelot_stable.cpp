// racelot-stable: the sysop's tool for the stable file RACELOT.DAT (see tools/stable_tool.h).
#include "platform/environment.h"
#include "platform/files/files.h"
#include "tools/stable_tool.h"

#include <iostream>

int main(int argc, char** argv) {
  platform::ProcessEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  return tools::RunStableTool({argv + 1, argv + argc}, std::cout, std::cerr, *files);
}
