// Writes racelot.html and racelot.json into a folder from standings read on standard input, so
// that the browser test can show a league's table beside the board's: a CP437 text whose line 1
// is the title, line 2 the board's name, line 3 the league's name (or "-" for no league), then
// one line a player, fields split by tabs: "B score name" for the board's table and
// "L score name board" for the league's.
//   web_page_sample FOLDER < standings.txt
#include "door/bulletins/web_page.h"
#include "platform/environment.h"
#include "platform/files/files.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    fields.push_back(field);
  }
  return fields;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: web_page_sample FOLDER < standings.txt\n";
    return 2;
  }
  door::WebStandings standings;
  std::string league_name;
  std::getline(std::cin, standings.title);
  std::getline(std::cin, standings.board);
  std::getline(std::cin, league_name);
  standings.made = {2026, 12, 21, 14, 5, 9};
  if (league_name != "-") {
    standings.league = door::WebLeague{league_name, {}, {2026, 12, 21, 13, 50, 0}};
  }
  for (std::string line; std::getline(std::cin, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() == 3 && f[0] == "B") {
      standings.entries.push_back({std::stoi(f[1]), f[2], {}});
    } else if (f.size() == 4 && f[0] == "L" && standings.league) {
      standings.league->entries.push_back({std::stoi(f[1]), f[2], f[3]});
    } else {
      std::cerr << "web_page_sample: not a player line: " << line << "\n";
      return 2;
    }
  }
  platform::ProcessEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  door::WriteWebStandings(*files, argv[1], standings);
  return 0;
}
