// racelot's informational arguments: printed only for the words no BBS passes, as the first.
#include "app/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

bool Handle(std::vector<std::string> args, std::string& printed) {
  args.insert(args.begin(), "racelot");
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  printed = InformationalText(static_cast<int>(args.size()), argv.data());
  return !printed.empty();
}

TEST(HandleInformationalArguments, PrintsOnlyForHelpAndVersion) {
  std::string printed;
  for (const char* help : {"--help", "-h"}) {
    EXPECT_TRUE(Handle({help}, printed));
    EXPECT_EQ(printed.rfind("usage: racelot CONFIG-FILE", 0), 0u) << printed;
  }
  EXPECT_TRUE(Handle({"--version"}, printed));
  EXPECT_EQ(printed, "racelot 1.0\n");

  const std::vector<std::vector<std::string>> door_command_lines = {
      {},        {"RACELOT.CFG"},         {"RACELOT.CFG", "/FD"},
      {"LOCAL"}, {"node1.cfg", "--help"}, {"node1.cfg", "-h"}};
  for (const auto& args : door_command_lines) {
    EXPECT_FALSE(Handle(args, printed));
    EXPECT_EQ(printed, "");
  }
}

} // namespace
} // namespace app
