// racelot's --help and --version texts, printed before anything else runs.
#include "app/usage.h"

#include "racelot_version.h"

#include <cstdio>
#include <string_view>

namespace app {

namespace {

constexpr std::string_view kUsage =
    "usage: racelot CONFIG-FILE [/FD] [/N<NODE>] [/NN]   a caller from the BBS\n"
    "       racelot LOCAL                                a local game\n"
    "       racelot -h | --help | --version\n"
    "\n"
    "A horse-racing door for BBS programs. The BBS writes a drop file and starts\n"
    "the door in the door directory (which holds RACELOT.DAT) with the door's\n"
    "configuration file, one value a line:\n"
    "  1     the drop file's path: PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS,\n"
    "        USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or\n"
    "        DOOR32.SYS\n"
    "  2     the BBS's name\n"
    "  3, 4  the sysop's first and last name\n"
    "  5     the daily race limit (GTUSER.BBS: 5 and 6 the COM port and the\n"
    "        node, 7 the daily race limit)\n"
    "\n"
    "  LOCAL     anywhere in the arguments: a local game, no configuration or\n"
    "            drop file\n"
    "  /FD       the caller's connection is the door's standard input and output\n"
    "  /N<NODE>  the node number, put in for %NODE% in line 1 (/N3)\n"
    "  /NN       the serial port's IRQ (/04); %IRQ% with a / or * reads it from\n"
    "            IRQ\n"
    "\n"
    "Settings: RACELOT_DRIVE_<LETTER> (DOS drives), RACELOT_COM<N> (serial\n"
    "devices), RACELOT_PACING=off, RACELOT_TELNET=on|off|auto,\n"
    "RACELOT_CHARSET=auto|cp437|utf8, RACELOT_SYSOP_SHELL=1, RACELOT_SYSOP_DIR.\n"
    "Every visit leaves a line in RACELOT.LOG in the door directory.\n"
    "See racelot(1) and the sysop's guide SYSOP.md.\n";

} // namespace

std::string_view InformationalText(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) {
    return {};
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    return kUsage;
  }
  if (first == "--version") {
    return "racelot " RACELOT_VERSION "\n";
  }
  return {};
}

bool HandleInformationalArguments(int argc, char** argv) {
  const std::string_view text = InformationalText(argc, argv);
  if (text.empty()) {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

} // namespace app
