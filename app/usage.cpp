// racelot's --help and --version texts, printed before anything else runs.
#include "app/usage.h"
#include "app/usage_internal.h"

#include "door/session/drop_files.h"
#include "platform/settings.h"
#include "racelot_version.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace app {

namespace {

// Builds the help text from fixed pieces and two generated ones, and picks the text that the first
// argument asks for. The drop-file formats and the settings come from the door's and the
// platform's own lists, so a new entry there shows up in the help without an edit here. Both
// generated parts pass through one word wrapper. The choice of text is kept apart from the
// printing, and an empty text means that the program should start as a door.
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
    "\n";

constexpr std::string_view kUsageEnd =
    "Every visit leaves a line in RACELOT.LOG in the door directory.\n"
    "See racelot(1) and the sysop's guide SYSOP.md.\n";

// The text's words in lines of at most 78 columns, the lines after the first led by `indent`.
std::string Wrapped(std::string_view text, std::string_view indent) {
  constexpr std::size_t kWidth = 78;
  std::string out;
  std::size_t column = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t blank = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, blank - at);
    // A word that ends exactly in column 78 still fits: at column 70 a 7-letter word stays (70 + 1
    // + 7 = 78), an 8-letter word moves down. The first test stops a break when nothing stands
    // after the indent, so an overlong word is kept whole.
    if (column > indent.size() && column + 1 + word.size() > kWidth) {
      out += "\n";
      out += indent;
      column = indent.size();
    } else if (at > 0) {
      // Each blank yields its own, possibly empty, word, so leading and double blanks survive: "
      // 1" comes out with both its blanks.
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    at = blank + 1;
  }
  return out + "\n";
}

// Line 1's entry: every drop-file format the door reads.
std::string DropFileLine() {
  // The eight blanks line up continuation lines with the text after "  1     ".
  return Wrapped("  1     the drop file's path: " + door::DropFormatNames(), "        ");
}

// One line or two a setting, from the settings table.
std::string SettingsText() {
  std::string out = "Settings, from the environment:\n";
  for (const platform::Setting& setting : platform::Settings()) {
    std::string line = "  " + std::string(setting.name) + std::string(setting.member);
    if (setting.kind == platform::SettingKind::kSwitch) {
      line += "=on|off";
    } else if (setting.kind == platform::SettingKind::kChoice) {
      line += "=" + std::string(setting.words);
    }
    line += "  " + std::string(setting.help) + " (default " + std::string(setting.fallback) + ")";
    out += Wrapped(line, "      ");
  }
  return out + "A switch also takes yes or 1 for on and no or 0 for off, in any letter case.\n";
}

std::string Usage() {
  return std::string(kUsageHead) + DropFileLine() + std::string(kUsageTail) + SettingsText() +
         std::string(kUsageEnd);
}

} // namespace

std::string InformationalText(int argc, char** argv) {
  // With no arguments argv[1] is the terminating null pointer, which must not become a
  // string_view.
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
  // Both texts are never empty, so empty can only mean no match.
  if (text.empty()) {
    return false;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return true;
}

} // namespace app
