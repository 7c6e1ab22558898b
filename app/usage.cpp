// racelot's --help and --version texts, printed before anything else runs.
#include "app/usage.h"

#include "door/session/drop_files.h"
#include "racelot_version.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace app {

namespace {

constexpr std::string_view kUsageHead =
    "usage: racelot CONFIG-FILE [/FD] [/N<NODE>] [/NN]   a caller from the BBS\n"
    "       racelot LOCAL                                a local game\n"
    "       racelot -h | --help | --version\n"
    "\n"
    "A horse-racing door for BBS programs. The BBS writes a drop file and starts\n"
    "the door in the door directory (which holds RACELOT.DAT) with the door's\n"
    "configuration file, one value a line:\n";

constexpr std::string_view kUsageTail =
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
    "RACELOT_CHARSET=auto|cp437|utf8, RACELOT_SYSOP_SHELL=1, RACELOT_SYSOP_DIR,\n"
    "RACELOT_WEB_DIR (the web site's standings).\n"
    "Every visit leaves a line in RACELOT.LOG in the door directory.\n"
    "See racelot(1) and the sysop's guide SYSOP.md.\n";

// Line 1's entry: every drop-file format the door reads, wrapped at 78 columns under its text.
std::string DropFileLine() {
  constexpr std::size_t kWidth = 78;
  std::string text;
  std::string line = "  1     the drop file's path:";
  const std::string names = door::DropFormatNames();
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(' ', start);
    end = end == std::string::npos ? names.size() : end;
    const std::string_view word = std::string_view(names).substr(start, end - start);
    if (line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = "       ";
    }
    line += " ";
    line += word;
    start = end + 1;
  }
  return text + line + "\n";
}

std::string Usage() {
  return std::string(kUsageHead) + DropFileLine() + std::string(kUsageTail);
}

} // namespace

std::string InformationalText(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr) {
    return {};
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    return Usage();
  }
  if (first == "--version") {
    return "racelot " RACELOT_VERSION "\n";
  }
  return {};
}

bool HandleInformationalArguments(int argc, char** argv) {
  const std::string text = InformationalText(argc, argv);
  if (text.empty()) {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

} // namespace app
