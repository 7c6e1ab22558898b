// The door's configuration file, one value a line: the drop file's path (with the BBS's tokens),
// the BBS's name and the sysop's first and last name. Its messages go to the local screen only;
// rows and columns count from 1.
#include "door/session/configuration.h"

#include "door/terminal/guards.h"
#include "door/terminal/screen_primitives.h"
#include "platform/text/ascii.h"

namespace door {

namespace {

// "ERROR!" in large blinking bright white on red letters with a message under it.
void ErrorBanner(Door& door, std::string_view message) {
  auto& screen = door.screen();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  door.console.Beep();
  BigText(door, "ERROR!", "#", 8, 20, PackAttribute(31, 4));
  screen.SetColour(7, 0);
  screen.SetCursor(20, 20);
  screen.WritePlain(message);
  door.console.Refresh();
}

// Each BBS variable replaces the first occurrence of its token; the value goes in as it is.
// %NODE% (every occurrence) is the node number of the command line's "/N<number>"; without one
// it stays, so that the path the door reports shows what is missing. Tokens are found in any
// letter case; the rest of the path keeps the case the sysop wrote, which is the one opened.
void SubstituteTokens(Door& door, std::string& path) {
  std::string upper = ascii::Upper(path);
  const auto replace = [&](std::size_t at, std::size_t size, const std::string& value) {
    upper.replace(at, size, value);
    path.replace(at, size, value);
  };
  if (const int node = door.session.connection.CommandLineNode; node > 0) {
    const std::string number = std::to_string(node);
    for (auto at = upper.find(kNodeToken); at != std::string::npos;
         at = upper.find(kNodeToken, at + number.size())) {
      replace(at, kNodeToken.size(), number);
    }
  }
  static constexpr std::string_view kVariables[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
  for (const std::string_view name : kVariables) {
    const std::string token = "%" + std::string(name) + "%";
    if (const auto at = upper.find(token); at != std::string::npos) {
      replace(at, token.size(), door.environment.Get(std::string(name)));
    }
  }
}

} // namespace

void ReadConfiguration(Door& door) {
  SessionInfo& s = door.session;
  if (s.connection.CommandTail.empty()) {
    s.visit.StartFailure = "no configuration file on the command line";
    ErrorBanner(door, "No Configuration file has been specified!");
    WaitSeconds(door, 3);
    throw ProgramEnd{};
  }
  door.config_file = door.files.OpenText(s.connection.CommandTail);
  platform::TextInput& config = *door.config_file;
  const std::string drop_file_line = config.ReadLine();
  s.names.BbsName = config.ReadLine();
  s.names.SysopFirstName = config.ReadLine();
  s.names.SysopLastName = config.ReadLine();

  s.connection.DropFilePath = ascii::Trim(drop_file_line, ascii::kSpaceAndTab);
  SubstituteTokens(door, s.connection.DropFilePath);
  s.names.BbsName = ascii::Trim(s.names.BbsName, ascii::kSpaceAndTab);
  s.names.SysopFirstName = ascii::Trim(s.names.SysopFirstName, ascii::kSpaceAndTab);
  s.names.SysopLastName = ascii::Trim(s.names.SysopLastName, ascii::kSpaceAndTab);
  s.names.SysopName = s.names.SysopFirstName + " " + s.names.SysopLastName;
}

} // namespace door
