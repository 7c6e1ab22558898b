// racelot: the horse-racing door. Builds the door from the machine's own services, runs the game
// inside the door's session and ends with exit code 0, as BBS programs expect of a door.
//
//   racelot CONFIG-FILE [/FD] [/IRQ]    a caller handed over by the BBS
//   racelot LOCAL                       a local game for the sysop
#include "app/usage.h"
#include "door/session/command_line.h"
#include "door/session/door_exit.h"
#include "door/terminal/guards.h"
#include "game/game.h"
#include "game/game_main.h"
#include "game/leaving.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/console/sysop_console.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/link/link.h"
#include "platform/processes.h"
#include "platform/random.h"
#include "platform/system_log.h"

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
  // Whose the door's own terminal is. LOCAL: the sysop's. "/FD": the caller's, so the sysop's
  // screen is kept headless. Otherwise the drop file decides: a BBS on Linux starts a door on
  // the caller's connection, and one that names no COM port has its caller there too; only a
  // serial caller leaves the terminal to the sysop. Every node also offers its screen and
  // keyboard to the sysop console (racelot-sysop).
  const door::CommandLine command_line = door::ParseCommandTail(tail);
  // Filled in below, once the door exists: the session record tells whose the terminal is.
  const door::SessionInfo* session = nullptr;
  const auto terminal_owner = [&session] {
    if (session == nullptr || !session->connection.LinkChosen) {
      return platform::TerminalOwner::kUnknown;
    }
    return session->connection.UseFossil && !session->connection.LocalByCommandLine
               ? platform::TerminalOwner::kCaller
               : platform::TerminalOwner::kSysop;
  };
  platform::LocalConsole local = platform::OfferSysopConsole(
      command_line.local ? platform::OpenLocalConsole(0, 1)
      : command_line.CallerOnStdio()
          ? platform::HeadlessLocalConsole()
          : platform::OpenLocalConsoleUnlessCallers(0, 1, terminal_owner),
      environment, clock);
  std::unique_ptr<platform::Link> link = platform::MakeLink(environment);
  std::unique_ptr<platform::FileSystem> files = platform::MakeDosFileSystem(environment);
  platform::SystemProcesses processes;
  std::unique_ptr<platform::SystemLog> system_log = platform::MakeSystemLog(environment);

  door::Door door{{},     *local.console, *local.keyboard, *link,       clock,
                  *files, environment,    processes,       *system_log, nullptr};
  session = &door.session;
  // A wait for another process's lock on a shared file is one of the session's waits: its guards
  // end it.
  door::SessionLockWait lock_wait(door);
  files->SetLockWaitGuard(&lock_wait);
  // The node's sysop console opens on its socket once start-up has read the node number; when it
  // cannot (a live session holds the socket, the folder is not the door user's private one), the
  // session log says why.
  platform::ListenForSysopOnceNodeKnown(
      *local.console, [&door] { return door.session.connection.NodeNumber; },
      [&door](const std::string& why) {
        door.session.visit.LogNotes.push_back("no sysop console: " + why);
      });
  // The game re-seeds from the time of day before its draws; the start state is arbitrary.
  platform::SeededRandom random(static_cast<std::uint32_t>(clock.MonotonicMs()));
  game::Game game{door, random, {}};
  door::RunDoorSession(
      door, [&] { game::RunUnderGameErrorTrap(game, [&] { game::GameMain(game, tail); }); });
  return 0;
}
