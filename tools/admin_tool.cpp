// racelot-admin: the player file and the scoreboard for the sysop.
#include "tools/admin_tool.h"

#include "door/bulletins/shown_name.h"
#include "door/bulletins/top_ten.h"
#include "door/bulletins/web_page.h"
#include "game/game_text.h"
#include "game/player_file.h"
#include "league/standings.h"
#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"
#include "platform/settings.h"
#include "platform/text/ascii.h"
#include "tools/tool_text.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

namespace tools {

namespace {

// Width to which ResetPlayer fits the upper-cased name before the search, so a longer name is
// matched on its first 30 characters.
constexpr std::size_t kNameKeyWidth = 30;
// A date field of this many blanks stands for "no date": the resets write it and ListPlayers shows
// it as "(payday due)".
constexpr std::size_t kDateWidth = 10;

constexpr std::string_view kUsage =
    "usage: racelot-admin [-d DOOR-DIRECTORY] COMMAND\n"
    "\n"
    "Looks after the players and the scoreboard of the door directory (default:\n"
    "the current directory).\n"
    "\n"
    "  players                    the player file RACELOT.USR as a table\n"
    "  scores                     the scoreboard of RACELOT.BUL and its bulletins\n"
    "  reset-player NAME          the player starts over: the next call is a\n"
    "                             payday with $1000 and no races, as for a new\n"
    "                             player\n"
    "  reset-player NAME --races  only the player's races today back to 0\n"
    "  reset-day                  every player's races today back to 0\n"
    "                             (no extra $1000)\n"
    "  reset-day --payday         also clear the dates: every player's next call\n"
    "                             is a payday\n"
    "  reset-scores               a new scoreboard (ten NO NAME entries) and\n"
    "                             its bulletins\n"
    "  rebuild-bulletins          the plain and colour bulletins from RACELOT.BUL\n"
    "  web FOLDER [CONFIG]        the web site's racelot.html and racelot.json\n"
    "                             from RACELOT.BUL into FOLDER; the board's name\n"
    "                             from line 2 of the door's CONFIG file\n"
    "\n"
    "With RACELOT_WEB_DIR set, reset-scores and rebuild-bulletins [CONFIG] write\n"
    "the web files there too, as the door does.\n"
    "\n"
    "Names are matched without regard to letter case, on their first 30\n"
    "characters. A player who is in the door while this runs saves the old state\n"
    "when leaving.\n";

// The full path of a file of the door directory, for the messages.
std::string FullPath(door::Door& door, const std::string& name) {
  // With an error code passed in, absolute() gives an empty path instead of throwing. The message
  // then falls back to the bare name, so a path problem can't hide the failure being reported.
  std::error_code ignored;
  const auto full = std::filesystem::absolute(door.files.Resolve(name), ignored);
  return full.empty() ? name : full.string();
}

// Gives the whole file as raw bytes, which callers split or search themselves. A negative size is
// taken as a missing file and ends the command; an empty file passes and simply yields no players.
std::string PlayerFile(door::Door& door) {
  const std::string name(game::kPlayerFileName);
  if (door.files.Size(name) < 0) {
    Fail("no player file " + FullPath(door, name) +
         ": no visit has been saved yet (the door writes it when the first player's visit ends)");
  }
  return door.files.ReadBytes(name);
}

// A player's position in the result is also the position of the record in the file, and ResetDay
// writes back by that index, so nothing may be skipped or sorted here.
std::vector<game::PlayerRecord> Players(std::string_view bytes) {
  std::vector<game::PlayerRecord> players;
  // The bound asks for a complete record, so a cut-off tail is left out. If records were 100 bytes
  // long, a file of 250 would give those at 0 and 100 and ignore the last 50 bytes.
  for (std::size_t at = 0; at + game::kPlayerRecordSize <= bytes.size();
       at += game::kPlayerRecordSize) {
    players.push_back(game::DecodePlayerRecord(bytes.substr(at, game::kPlayerRecordSize)));
  }
  return players;
}

// Overwrites one record in place and leaves its neighbours alone. The index counts from 0, and the
// caller must hold the player file's lock from before its read until this write is done.
void WritePlayer(door::Door& door, std::size_t index, const game::PlayerRecord& record) {
  const auto bytes = game::EncodePlayerRecord(record);
  door.files.WriteAt(game::kPlayerFileName,
                     static_cast<std::int64_t>(index * game::kPlayerRecordSize),
                     std::string_view(bytes.data(), bytes.size()));
}

void ListPlayers(door::Door& door, std::ostream& out) {
  const std::string bytes = PlayerFile(door);
  const auto players = Players(bytes);
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const auto& p = players[i];
    const std::string date = Trim(p.Date);
    rows.push_back({std::to_string(i + 1), Trim(p.Name), std::to_string(p.Cash),
                    date.empty() ? "(payday due)" : date, std::to_string(p.RacesToday)});
  }
  out << RenderTable({"#", "Name", "Cash", "Last call", "Races today"}, rows, {0, 2, 4});
  out << players.size() << (players.size() == 1 ? " player" : " players");
  // The remainder is what Players() could not use, so the count printed before it covers complete
  // records alone.
  if (const std::size_t stray = bytes.size() % game::kPlayerRecordSize; stray != 0) {
    out << "; " << stray << " stray bytes after the last record (the game ignores them)";
  }
  out << "\n";
}

// Reads, changes and writes back a single record under one lock. With races_only the cash and date
// stay as they are; otherwise both are cleared as well.
void ResetPlayer(door::Door& door, const std::string& name, bool races_only, std::ostream& out) {
  // The name arrives as UTF-8 but is compared in code page 437. A name that can't be converted, or
  // is empty once trimmed, is refused before the lock is taken. The dereference further down
  // relies on Fail not returning.
  const auto cp437_name = Utf8ToCp437(Trim(name));
  if (!cp437_name || cp437_name->empty()) {
    Fail("no such player name '" + name + "'");
  }
  const std::string key = game::FitText(ascii::Upper(*cp437_name), kNameKeyWidth);
  // Taken before the read and held until the function returns. If it were taken later, a save by a
  // node between the read and the write would be overwritten with the older record.
  const auto lock = door.files.Lock(game::kPlayerFileName);
  const std::string bytes = PlayerFile(door);
  // Slots count from 1 and 0 means not found, hence the subtraction below: slot 3 becomes index 2,
  // whose record starts two record lengths into the file.
  const int slot = game::FindPlayer(bytes, key);
  if (slot == 0) {
    Fail("no player named '" + name + "' ('racelot-admin players' lists them)");
  }
  const auto index = static_cast<std::size_t>(slot - 1);
  // The view starts at the player's record but runs on to the end of the file, so the decoder has
  // to take no more than the first record from it.
  game::PlayerRecord record =
      game::DecodePlayerRecord(std::string_view(bytes).substr(index * game::kPlayerRecordSize));
  record.RacesToday = 0;
  if (!races_only) {
    // The blank date makes the next call a payday; zeroing the cash too keeps the old balance out
    // of the new start.
    record.Cash = 0;
    record.Date = std::string(kDateWidth, ' ');
  }
  WritePlayer(door, index, record);
  out << (races_only ? "races today back to 0 for " : "started over: ") << Trim(name)
      << (races_only ? "\n" : " (the next call is a payday with $1000)\n");
}

// Goes through the complete records under one lock, from the read to the last write. Cash is left
// alone even with payday set, unlike a full ResetPlayer. The fields are set to fixed values, so
// running it twice gives the same file as running it once.
void ResetDay(door::Door& door, bool payday, std::ostream& out) {
  const auto lock = door.files.Lock(game::kPlayerFileName);
  const auto players = Players(PlayerFile(door));
  for (std::size_t i = 0; i < players.size(); ++i) {
    game::PlayerRecord record = players[i];
    record.RacesToday = 0;
    if (payday) {
      record.Date = std::string(kDateWidth, ' ');
    }
    WritePlayer(door, i, record);
  }
  out << "races today back to 0 for " << players.size() << " players"
      << (payday ? "; the next call of each is a payday\n" : "\n");
}

// The score file's name and bulletin path as the door reads them; a missing or damaged file
// is a clear failure (the door itself would replace it with a new scoreboard).
void ReadScores(door::Door& door, std::string& bulletin_path, door::TopTen& entries) {
  const std::string name = door::ScoreFileName(door.session.names.GameFileName);
  const auto size = door.files.Size(name);
  // The missing file must be tested first: its negative size would also pass the test for under 10
  // bytes and be reported as damage.
  if (size < 0) {
    Fail("no score file " + FullPath(door, name) +
         " yet: the door writes it when a player views the scores or quits");
  }
  if (size < 10) {
    Fail("the score file " + FullPath(door, name) +
         " is damaged (under 10 bytes); the door replaces it with a "
         "new scoreboard on its next update");
  }
  // Ten bytes or more is no proof of a sound file. The parser throws platform::RuntimeError on
  // lines it can't accept, and that is left to pass up to the caller.
  door::ParseScoreFile(door::WholeTextLines(door.files.ReadBytes(name)), bulletin_path, entries);
}

void ListScores(door::Door& door, std::ostream& out) {
  std::string bulletin_path;
  door::TopTen entries;
  ReadScores(door, bulletin_path, entries);
  std::vector<std::vector<std::string>> rows;
  // Rank is just the position in the file plus one; the entries are shown in stored order and not
  // sorted here.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rows.push_back({std::to_string(i + 1), door::ShownName(entries[i].name),
                    std::to_string(entries[i].score)});
  }
  out << RenderTable({"Rank", "Name", "Score"}, rows, {0, 2});
  out << "bulletins: " << cp437::ToUtf8(bulletin_path) << " and "
      << cp437::ToUtf8(door::ColourBulletinPath(bulletin_path)) << "\n";
}

// The BBS's name from line 2 of the door's configuration file, as the door reads it; none without
// a file.
void ReadBoardName(door::Door& door, const std::vector<std::string>& config) {
  // No CONFIG argument is not an error: the board name in the session stays as it was.
  if (config.empty()) {
    return;
  }
  const std::vector<std::string> lines = door.files.ReadLines(config.front());
  if (lines.size() < 2) {
    Fail("the configuration file " + config.front() + " has no line 2 (the BBS's name)");
  }
  door.session.names.BbsName = ascii::Trim(lines[1], ascii::kSpaceAndTab);
}

// The web page as a caller's visit writes it: the league's table beside the board's when the door
// folder holds a league. What the door would note in RACELOT.LOG about that table is said here.
void WriteWebFiles(door::Door& door, const std::string& folder, const door::TopTen& entries,
                   std::ostream& out, std::ostream& err) {
  std::vector<std::string>& notes = door.session.visit.LogNotes;
  // Remembers how many notes were there before, so that the loop prints just those the league
  // lookup adds. With two notes already present and one added, it starts at index 2 and prints one
  // line.
  const std::size_t noted = notes.size();
  std::optional<door::WebLeague> league = league::LeagueWebTable(door);
  for (std::size_t i = noted; i < notes.size(); ++i) {
    err << "racelot-admin: " << notes[i] << "\n";
  }
  // The league table is moved into the standings, so `league` must not be used after this line.
  door::WriteWebStandings(door.files, folder, door::StandingsOf(door, entries, std::move(league)));
  out << "wrote " << folder << "/" << door::kWebPageFile << " and " << door::kWebDataFile << "\n";
}

// Serves both reset-scores (fresh) and rebuild-bulletins. The load, the optional reset, the write
// and the web files all happen under the score file's lock, so the bulletins and the score file
// come from the same entries.
void WriteScoreboard(door::Door& door, bool fresh, std::ostream& out, std::ostream& err) {
  const std::string name = door::ScoreFileName(door.session.names.GameFileName);
  const auto lock = door.files.Lock(name);
  std::string score_file_name;
  std::string bulletin_path;
  door::TopTen entries;
  // Needed even for a fresh scoreboard, since it supplies the bulletin path and the score file
  // name used by the write below.
  door::TopTenLoad(door, score_file_name, bulletin_path, entries);
  if (fresh) {
    std::string template_path; // the sysop's bulletin path stays
    // Fills the entries by parsing the lines of a new score file. It must follow the load, which
    // would otherwise put the old entries back, and the path parsed here goes into a throwaway
    // variable.
    door::ParseScoreFile(door::NewScoreFileLines(door.session.names.GameFileName), template_path,
                         entries);
  }
  door::TopTenWrite(door, score_file_name, bulletin_path, entries);
  out << (fresh ? "new scoreboard; wrote " : "wrote ") << cp437::ToUtf8(bulletin_path) << " and "
      << cp437::ToUtf8(door::ColourBulletinPath(bulletin_path)) << " from " << score_file_name
      << "\n";
  // An empty setting means no web files are written. Otherwise they get the same entries as the
  // bulletins, with the lock still held.
  if (const std::string folder = platform::SettingText(door.environment, door::kWebDirSetting);
      !folder.empty()) {
    WriteWebFiles(door, folder, entries, out, err);
  }
}

} // namespace

int RunAdminTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 door::Door& door) {
  // Set before any command runs, because the score file's name is built from GameFileName.
  door.session.names.GameTitle = "RACELOT";
  door.session.names.GameFileName = "RACELOT";
  return RunTool(
      "racelot-admin", kUsage, args, {"--races", "--payday"}, out, err,
      [&](const ToolArguments& parsed) {
        if (parsed.dir) {
          std::error_code error;
          // Changes the directory of the whole process, so it has to come before the commands
          // below touch any file.
          std::filesystem::current_path(*parsed.dir, error);
          if (error) {
            Fail("cannot change to the door directory " + *parsed.dir + ": " + error.message());
          }
        }
        // Needs at least one word in the parsed arguments; front() on an empty list would be
        // undefined.
        const std::string command = parsed.words.front();
        const std::vector<std::string> rest(parsed.words.begin() + 1, parsed.words.end());
        auto usage_error = [&] {
          Fail("wrong arguments for " + command + "\n" + std::string(kUsage), 2);
        };
        if (command == "players" && rest.empty()) {
          ListPlayers(door, out);
        } else if (command == "scores" && rest.empty()) {
          ListScores(door, out);
        } else if (command == "reset-player" && (rest.size() == 1 || rest.size() == 2)) {
          // The option must come after the name: "reset-player --races NAME" has NAME as its
          // second word and ends as a usage error. Once past this check, two words can only mean
          // races only, so the count alone is passed on.
          if (rest.size() == 2 && rest[1] != "--races") {
            usage_error();
          }
          ResetPlayer(door, rest[0], rest.size() == 2, out);
        } else if (command == "reset-day" && rest.size() <= 1) {
          if (rest.size() == 1 && rest[0] != "--payday") {
            usage_error();
          }
          ResetDay(door, rest.size() == 1, out);
        } else if (command == "reset-scores" && rest.size() <= 1) {
          // Comes before the write on purpose: a CONFIG file without a second line stops the
          // command while the old scoreboard is still untouched.
          ReadBoardName(door, rest);
          WriteScoreboard(door, true, out, err);
        } else if (command == "rebuild-bulletins" && rest.size() <= 1) {
          ReadBoardName(door, rest);
          WriteScoreboard(door, false, out, err);
        } else if (command == "web" && (rest.size() == 1 || rest.size() == 2)) {
          // Passes on what follows FOLDER, which is an empty list when CONFIG is not given. The
          // scores then come from ReadScores, so a missing score file is a failure here and no new
          // one is made.
          ReadBoardName(door, {rest.begin() + 1, rest.end()});
          std::string bulletin_path;
          door::TopTen entries;
          ReadScores(door, bulletin_path, entries);
          WriteWebFiles(door, rest[0], entries, out, err);
        } else if (command == "players" || command == "scores" || command == "reset-player" ||
                   command == "reset-day" || command == "reset-scores" ||
                   command == "rebuild-bulletins" || command == "web") {
          // Reached by a known command with the wrong number of arguments, such as "players x", so
          // that it isn't reported as unknown.
          usage_error();
        } else {
          Fail("unknown command '" + command + "'\n" + std::string(kUsage), 2);
        }
        return 0;
      });
}

} // namespace tools
