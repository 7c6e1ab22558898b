// racelot: the horse-racing door. Builds the door from the machine's own services, runs the game
// inside the door's session and ends with exit code 0, as BBS programs expect of a door.
//
//   racelot CONFIG-FILE [/FD] [/IRQ]    a caller handed over by the BBS
//   racelot LOCAL                       a local game for the sysop
#include "app/usage.h"
#include "door/session/command_line.h"
#include "door/session/door_exit.h"
#include "game/game.h"
#include "game/game_main.h"
#include "game/leaving.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/link.h"
#include "platform/processes.h"
#include "platform/random.h"
#include "platform/sysop_console.h"

#include <string>

namespace {

// The command tail: the arguments after the program name, one blank between each.
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      tail += ' ';
    }
    tail += argv[i];
  }
  return tail;
}

} // namespace

int main(int argc, char** argv) {
  // --help and --version: no BBS passes these words, and they touch no file.
  if (app::HandleInformationalArguments(argc, argv)) {
    return 0;
  }
  const std::string tail = CommandTail(argc, argv);
  platform::ProcessEnvironment environment;
  platform::SystemClock clock;
  // With "/FD" the caller's connection is on standard input and output: the sysop's screen is
  // then kept headless. Otherwise (and always for LOCAL) it is drawn on the terminal the door
  // was started from, if any.
  // Every node also offers its screen and keyboard to the sysop console (racelot-sysop).
  platform::LocalConsole local = platform::OfferSysopConsole(
      door::ParseCommandTail(tail).CallerOnStdio() ? platform::HeadlessLocalConsole()
                                                   : platform::OpenLocalConsole(0, 1),
      environment);
  std::unique_ptr<platform::Link> link = platform::MakeLink(environment);
  std::unique_ptr<platform::FileSystem> files = platform::MakeDosFileSystem(environment);
  platform::SystemProcesses processes;

  door::Door door{{},     *local.console, *local.keyboard, *link,  clock,
                  *files, environment,    processes,       nullptr};
  // The node's sysop console opens on its socket once start-up has read the node number.
  platform::ListenForSysopOnceNodeKnown(*local.console,
                                        [&door] { return door.session.NodeNumber; });
  // The game re-seeds from the time of day before its draws; the start state is arbitrary.
  platform::SeededRandom random(static_cast<std::uint32_t>(clock.MonotonicMs()));
  game::Game game{door, random, {}};
  door::RunDoorSession(
      door, [&] { game::RunUnderGameErrorTrap(game, [&] { game::GameMain(game, tail); }); });
  return 0;
}
