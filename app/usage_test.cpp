// racelot's informational arguments: printed only for the words no BBS passes, as the first.
#include "app/usage_internal.h"

#include "platform/settings.h"
#include "racelot_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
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
  EXPECT_EQ(printed, "racelot " RACELOT_VERSION "\n");

  const std::vector<std::vector<std::string>> door_command_lines = {
      {},        {"RACELOT.CFG"},         {"RACELOT.CFG", "/FD"},
      {"LOCAL"}, {"node1.cfg", "--help"}, {"node1.cfg", "-h"}};
  for (const auto& args : door_command_lines) {
    EXPECT_FALSE(Handle(args, printed));
    EXPECT_EQ(printed, "");
  }
}

std::string SourceFile(const std::string& path) {
  const char* root = std::getenv("RACELOT_SOURCE_DIR");
  std::ifstream in(std::string(root == nullptr ? "." : root) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sysop's documents keep one entry for every setting of the table: a row of the guide's and
// the README's settings tables, an item of the manual page's ENVIRONMENT section.
TEST(Usage, TheHelpAndTheDocumentsNameEverySetting) {
  std::string help;
  ASSERT_TRUE(Handle({"--help"}, help));
  const std::string guide = SourceFile("docs/SYSOP.md");
  const std::string readme = SourceFile("README.md");
  const std::string manual = SourceFile("docs/racelot.1");
  ASSERT_FALSE(guide.empty() || readme.empty() || manual.empty()) << "no RACELOT_SOURCE_DIR";
  const std::string manual_environment = manual.substr(manual.find(".SH ENVIRONMENT"));
  for (const platform::Setting& setting : platform::Settings()) {
    const std::string name(setting.name);
    EXPECT_NE(help.find("\n  " + name), std::string::npos) << name;
    EXPECT_NE(guide.find("\n| `" + name), std::string::npos) << name << " in docs/SYSOP.md";
    EXPECT_NE(readme.find("\n| `" + name), std::string::npos) << name << " in README.md";
    EXPECT_TRUE(manual_environment.find("\n.B " + name) != std::string::npos ||
                manual_environment.find("\n.BI " + name) != std::string::npos)
        << name << " in docs/racelot.1";
  }
}

// The manual pages are written by hand; their headers name the version the programs print.
TEST(Usage, EveryManualPageNamesTheBuildsVersion) {
  for (const char* page :
       {"racelot", "racelot-admin", "racelot-league", "racelot-stable", "racelot-sysop"}) {
    const std::string manual = SourceFile(std::string("docs/") + page + ".1");
    ASSERT_FALSE(manual.empty()) << page << ": no RACELOT_SOURCE_DIR";
    const std::string header = manual.substr(0, manual.find('\n'));
    EXPECT_NE(header.find("\"racelot " RACELOT_VERSION "\""), std::string::npos) << header;
  }
}

} // namespace
} // namespace app
