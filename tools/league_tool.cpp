// racelot-league: keygen, send, receive and status over the league's files.
#include "tools/league_tool.h"

#include "door/bulletins/web_page.h"
#include "league/config.h"
#include "league/league.h"
#include "platform/files/files.h"
#include "platform/settings.h"
#include "tools/tool_text.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace tools {

namespace {

// Turns one command word into one run over a board's league files. RunLeagueTool checks the words,
// settles the door directory, opens a file system rooted there and reads the configuration before
// it hands over to the league code. One LeagueRun carries the files, the clock and the log output
// through whichever command was chosen. Receive can also write the web page, through a callback
// set before the merge starts, and status is printed here from what the league code reports.
constexpr std::string_view kUsage =
    "usage: racelot-league [-d DOOR-DIRECTORY] COMMAND\n"
    "\n"
    "League play across boards, by the board's FTN mailer (run by hand, or by cron\n"
    "or a systemd timer). Reads RACELOT.LGE of the door directory (default: the\n"
    "current directory).\n"
    "\n"
    "  keygen   makes this board's signing key into the file of the 'secret' line\n"
    "           (mode 0600, never over an existing file) and prints the public key\n"
    "           for the league's roster\n"
    "  send     a new signed packet of this board's top ten, and every board's\n"
    "           newest packet a link has not had yet, attached in the outbound\n"
    "  receive  checks and merges the league packets of the inbound, moves the\n"
    "           refused ones to LEAGUE/BAD and writes the league's bulletins\n"
    "  status   the roster, each board's newest standings, what waits in the\n"
    "           outbound\n"
    "\n"
    "Every log line of send and receive is printed and kept in LEAGUE/LEAGUE.LOG.\n"
    "Exit status: 0 done, 1 a failure, 2 a usage error.\n";

// Returns a configuration that passed the checks `need` asks for, or ends the command through
// Fail. Fail must not return: `result` is dereferenced right after the first call. A missing file
// and a file with errors are told apart, since the first just means that the board is in no
// league.
league::LeagueConfig ReadConfig(platform::FileSystem& files, const std::string& folder,
                                league::ConfigNeed need) {
  const std::optional<league::ConfigResult> result = league::LoadLeagueConfig(files, need);
  if (!result) {
    Fail("no " + std::string(league::kConfigFile) + " in " + folder +
         ": this board is in no league");
  }
  if (!result->ok()) {
    std::string message;
    for (const league::ConfigError& error : result->errors) {
      // All errors are gathered into one message, so the sysop can mend them in one go. The first
      // gets its program name where the failure is printed; the following lines have to bring
      // their own.
      message += (message.empty() ? "" : "\nracelot-league: ") + league::DescribeConfigError(error);
    }
    Fail(message);
  }
  return result->config;
}

// Shows the two largest units and drops the rest: 59 seconds give 0m, 5400 give 1h 30m, and 90061
// give 1501 minutes, so 1d 1h. A negative age, a time still ahead of this board's clock, is turned
// round and marked: -120 gives ahead 2m.
std::string Age(std::int64_t seconds) {
  if (seconds < 0) {
    return "ahead " + Age(-seconds);
  }
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) {
    return std::to_string(minutes) + "m";
  }
  constexpr std::int64_t kMinutesADay = 1440;
  if (minutes < kMinutesADay) {
    return std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
  }
  return std::to_string(minutes / kMinutesADay) + "d " + std::to_string(minutes / 60 % 24) + "h";
}

// The board's web page with the league's table beside the board's own, as the door writes it.
void WriteLeagueWebPage(platform::FileSystem& files, const league::LeagueConfig& config,
                        const std::string& folder, const door::WebLeague& table) {
  // The page carries the time of the league's table, not the time of writing. The board's own
  // entries start empty and are filled from its score file below.
  door::WebStandings standings{.title = "RACELOT Top Ten Scores",
                               .board = config.name,
                               .made = table.made,
                               .entries = {},
                               .league = table};
  for (const door::TopTenEntry& entry : league::BoardTopTen(files)) {
    // The third field is the board a player comes from. It stays empty here, since this table is
    // the board's own.
    standings.entries.push_back({entry.score, entry.name, {}});
  }
  door::WriteWebStandings(files, folder, standings);
}

void PrintStatus(league::LeagueRun& run, const league::LeagueConfig& config, std::ostream& out) {
  const league::LeagueStatus status = league::ReadLeagueStatus(run, config);
  // The address may be absent from the configuration, and a dash then stands in its place.
  out << "League " << config.league << ", board " << config.board << " (" << config.name << ", "
      << (config.address ? league::FormatFtnAddress(*config.address) : "-") << "), last sequence "
      << status.sequence << "\n\n";
  std::vector<std::vector<std::string>> rows;
  for (const league::BoardStatus& board : status.boards) {
    // This board's own row is marked before links are considered. Sequence and age are tested for
    // being there, not for being zero, so a board heard of just now shows 0m and not "never
    // heard".
    rows.push_back({std::to_string(board.member->board),
                    board.this_board ? "this" : (board.link ? "link" : ""),
                    league::FormatFtnAddress(board.member->address), board.member->name,
                    board.sequence ? std::to_string(*board.sequence) : "-",
                    board.age_seconds ? Age(*board.age_seconds) : "never heard"});
  }
  // 0 and 4 are the positions of Board and Sequence; they have to move along if a column is put in
  // before them.
  out << RenderTable({"Board", "", "Address", "Name", "Sequence", "Age"}, rows, {0, 4});
  out << "\n";
  for (const league::LinkStatus& link : status.links) {
    out << "link " << link.member->board << " (" << league::FormatFtnAddress(link.member->address)
        << "): " << link.waiting.size() << " packet" << (link.waiting.size() == 1 ? "" : "s")
        << " waiting to be sent, flow file " << link.flow_file
        << (link.busy ? " (busy: the mailer is in session)" : "") << "\n";
  }
}

} // namespace

int RunLeagueTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const platform::Environment& environment, platform::Clock& clock) {
  return RunTool("racelot-league", kUsage, args, {}, out, err, [&](const ToolArguments& parsed) {
    // Needs at least one word in `parsed.words`, as front() on an empty list is undefined.
    const std::string command = parsed.words.front();
    if (parsed.words.size() != 1) {
      Fail("wrong arguments for " + command + "\n" + std::string(kUsage), 2);
    }
    // Both checks come before any file is touched, so a mistyped command gives 2 even where there
    // is no league. A new command has to be added here as well as in the branches below.
    if (command != "keygen" && command != "send" && command != "receive" && command != "status") {
      Fail("unknown command '" + command + "'\n" + std::string(kUsage), 2);
    }
    // The flow files name the packets by full paths: the door directory is made absolute.
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::absolute(parsed.dir.value_or("."), error).lexically_normal();
    // The error of absolute() is looked at first, because is_directory() sets `error` anew. This
    // form reports a missing folder by returning false instead of throwing.
    if (error || !std::filesystem::is_directory(folder, error)) {
      Fail("no door directory " + parsed.dir.value_or("."));
    }
    std::string root = folder.string();
    // Normalising can leave a slash at the end: "." in /door becomes /door/. It is cut off here,
    // while the size check keeps the root directory itself as "/".
    while (root.size() > 1 && root.back() == '/') {
      root.pop_back();
    }
    const auto files = platform::MakeDosFileSystem(environment, root);
    league::LeagueRun run{*files, clock, [&](const std::string& line) { out << line << "\n"; }, {}};

    // The key comes before the rest of the configuration: a board's member line needs the public
    // key that this command prints. So the secret line alone is enough here, while the other
    // commands ask for a complete file.
    if (command == "keygen") {
      const league::LeagueConfig config = ReadConfig(*files, root, league::ConfigNeed::kSecretOnly);
      out << league::MakeBoardKey(run, config) << "\n";
      return 0;
    }
    const league::LeagueConfig config = ReadConfig(*files, root, league::ConfigNeed::kComplete);
    if (command == "send") {
      league::SendStandings(run, config);
    } else if (command == "receive") {
      const std::string web_folder = platform::SettingText(environment, door::kWebDirSetting);
      if (!web_folder.empty()) {
        // The callback holds `web_folder`, `config` and `files` by reference, so ReceiveStandings
        // has to be called inside this branch, while `web_folder` still exists. With an empty
        // setting no callback is set and no page is written.
        run.after_standings = [&](const door::WebLeague& table) {
          WriteLeagueWebPage(*files, config, web_folder, table);
          out << "wrote " << web_folder << "/" << door::kWebPageFile << " and "
              << door::kWebDataFile << "\n";
        };
      }
      league::ReceiveStandings(run, config);
    } else {
      // What is left is status, as the check above let no other word through.
      PrintStatus(run, config, out);
    }
    return 0;
  });
}

} // namespace tools
