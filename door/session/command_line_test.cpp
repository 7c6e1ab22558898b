// The command tail read into its options, as the BBS programs and the sysop write it.
#include "door/session/command_line.h"

#include <gtest/gtest.h>

namespace door {
namespace {

TEST(CommandLineTest, OptionsOfTheTail) {
  struct Case {
    std::string tail;
    std::string first_word;
    bool local;
    bool fossil;
    bool caller_on_stdio;
    bool irq_from_environment;
    int irq;
    int node = 0;
  } cases[] = {
      {"racelot.cfg", "racelot.cfg", false, false, false, false, 0},
      {"  racelot.cfg /fd", "racelot.cfg ", false, true, true, false, 0},
      {"racelot.cfg /05 /FD", "racelot.cfg ", false, true, true, false, 5},
      {"racelot.cfg * %irq%", "racelot.cfg ", false, false, false, true, 0},
      // LOCAL wins over /FD, also inside the configuration file's name.
      {"LOCAL /FD", "LOCAL ", true, true, false, false, 0},
      {"local.cfg /FD", "local.cfg ", true, true, false, false, 0},
      {"", "", false, false, false, false, 0},
      // The node: /N and its number as one word, in any place after the file's name.
      {"racelot.cfg /FD /n3", "racelot.cfg ", false, true, true, false, 0, 3},
      {"racelot.cfg /N12 /FD", "racelot.cfg ", false, true, true, false, 0, 12},
      {"racelot.cfg /N /NODE", "racelot.cfg ", false, false, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const CommandLine line = ParseCommandTail(c.tail);
    EXPECT_EQ(line.first_word, c.first_word);
    EXPECT_EQ(line.local, c.local);
    EXPECT_EQ(line.fossil, c.fossil);
    EXPECT_EQ(line.CallerOnStdio(), c.caller_on_stdio);
    EXPECT_EQ(line.irq_from_environment, c.irq_from_environment);
    EXPECT_EQ(line.irq, c.irq);
    EXPECT_EQ(line.node, c.node);
  }
}

} // namespace
} // namespace door
