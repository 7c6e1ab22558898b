// racelot-stable: the stable file RACELOT.DAT for the sysop.
#include "tools/stable_tool.h"
#include "tools/stable_tool_internal.h"

#include "game/game_text.h"
#include "game/stable_file.h"
#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"
#include "platform/text/ascii.h"
#include "tools/tool_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>

namespace tools {

namespace {

// Field widths of a record, as the game lays them out.
constexpr std::size_t kNameWidth = 20;
// With the name, the last finish and the five bytes of the wins, this adds up to 20 + 20 + 10 + 5
// = 55 bytes a record.
constexpr std::size_t kOwnerWidth = 20;
constexpr std::size_t kFinishWidth = 10;
constexpr int kMostWins = 9999; // " 9999" fills the 5-byte field
// Fewer different names and the race card's draw of five runners would never end.
constexpr int kRunnersPerRace = 5;

// The widths and the limit of 9999 are spelled out here as plain text, and again in some messages
// below, so a change to the constants above does not reach them by itself.
constexpr std::string_view kUsage =
    "usage: racelot-stable [-d DOOR-DIRECTORY] COMMAND\n"
    "\n"
    "Looks after the stable file RACELOT.DAT of the door directory (default: the\n"
    "current directory).\n"
    "\n"
    "  list                      the horses as a table\n"
    "  check                     what the game would trip over; exit code 1 if any\n"
    "  export                    the stable as a text source on standard output\n"
    "  create TEXT-FILE          a new stable from a text source\n"
    "  create TEXT-FILE --force  the same, replacing the stable\n"
    "  add 'NAME | OWNER | LAST FINISH | WINS'\n"
    "                            a horse at the end of the stable\n"
    "  remove NAME               a horse by name (letter case ignored)\n"
    "  remove '#NUMBER'          a horse by record number\n"
    "  reset wins [N]            every horse's wins to N (default 0)\n"
    "  reset finishes [TEXT]     every horse's last finish to TEXT (default blank)\n"
    "  reset owners [TEXT]       every horse's owner to TEXT (default blank)\n"
    "\n"
    "Text source: one horse a line, 'name | owner | last finish | wins'; lines\n"
    "starting with # and empty lines are skipped. Name 1 to 20 characters, owner\n"
    "up to 20, last finish up to 10, wins 0 to 9999. Add and remove renumber the\n"
    "records: change the stable while nobody is racing.\n";

// Expects code page 437 text such as a record's field: blanks at the ends go first, so a 20-byte
// name prints as 'Copper Kettle' without its padding. Text from the command line is UTF-8 already
// and must not pass through here, or it would be converted twice.
std::string Quoted(std::string_view cp437_text) {
  return "'" + cp437::ToUtf8(Trim(cp437_text)) + "'";
}

// Accepts digits alone, so a sign, a blank inside or an empty text gives nullopt. Nine digits at
// most keep the value at or below 999999999, which fits a 32-bit int, so std::stoi cannot throw
// for range. Callers check their own upper limit.
std::optional<int> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // The digits are already proven here, so std::stoi has no reason to stop early or to throw.
  return std::stoi(std::string(text));
}

// A field of the text source in CP437, no longer than `width`.
bool TakeField(std::string_view utf8, std::size_t width, const char* what, std::string& field,
               std::string& reason) {
  // The width is measured after conversion because a record holds one byte per character: 'Señor
  // Byte' is 11 bytes in UTF-8 but 10 here. The messages quote the UTF-8 input instead, since they
  // go to the terminal.
  const auto bytes = Utf8ToCp437(Trim(utf8));
  if (!bytes) {
    reason = std::string("the ") + what + " '" + Trim(utf8) +
             "' holds a character that code page 437 lacks";
    return false;
  }
  if (bytes->size() > width) {
    reason = std::string("the ") + what + " '" + Trim(utf8) + "' is " +
             std::to_string(bytes->size()) + " characters long; at most " + std::to_string(width) +
             " fit";
    return false;
  }
  // The field is set only on success and holds trimmed text without padding, which lets
  // ParseHorseLine still test the name for being empty.
  field = *bytes;
  return true;
}

// An empty directory gives the bare file name, so the path stays relative to the current directory
// instead of turning into "/RACELOT.DAT".
std::string StablePath(const std::string& dir) {
  return dir.empty() ? std::string(game::kStableFileName)
                     : dir + "/" + std::string(game::kStableFileName);
}

// The stable file's bytes; a missing file is a clear failure, not a run-time error code.
std::string ExistingStable(platform::FileSystem& files, const std::string& path) {
  // A negative size stands for a missing file; a size of 0 is an existing, empty stable and is
  // read as such.
  if (files.Size(path) < 0) {
    std::error_code ignored;
    // The error_code overload returns an empty path on failure instead of throwing, and the
    // message then falls back to the path as given.
    const auto full = std::filesystem::absolute(files.Resolve(path), ignored);
    Fail("no stable file " + (full.empty() ? path : full.string()) +
         " (write one with 'racelot-stable create TEXT-FILE', or copy the RACELOT.DAT of the "
         "installation's share/racelot)");
  }
  return files.ReadBytes(path);
}

// Bytes after the last whole record do not become a horse. Add, Remove and Reset write back only
// what this returns, so such a tail is gone after any of them succeeds.
std::vector<game::HorseRecord> WholeRecords(std::string_view bytes) {
  return game::ParseStable(bytes);
}

// Records follow one another with no header and no separator, so a horse's position in the vector
// is its record number less one. An empty vector gives an empty file.
std::string Encode(const std::vector<game::HorseRecord>& horses) {
  std::string bytes;
  for (const auto& horse : horses) {
    const auto record = game::EncodeHorseRecord(horse);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

// Refuses a stable that could not fill a race card.
void RequireFiveNames(const std::vector<game::HorseRecord>& horses, const std::string& doing) {
  // Names count here, not records: six records of which two share a name hold five different names
  // and pass. The caller hands over the list as it would be after the change, before writing it.
  const int names = game::DistinctNames(horses);
  if (names < kRunnersPerRace) {
    Fail(doing + " would leave " + std::to_string(names) +
         " different names; a race needs five horses with different names");
  }
}

void List(platform::FileSystem& files, const std::string& path, std::ostream& out) {
  const auto horses = WholeRecords(ExistingStable(files, path));
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < horses.size(); ++i) {
    const auto& h = horses[i];
    // Records are numbered from 1, the same numbers that Remove takes as '#NUMBER'.
    rows.push_back({std::to_string(i + 1), Trim(h.Name), Trim(h.Owner), Trim(h.LastFinish),
                    std::to_string(game::WinsValue(h.Wins))});
  }
  // The last argument picks columns 0 and 4, the number and the wins, for right alignment.
  out << RenderTable({"#", "Name", "Owner", "Last finish", "Wins"}, rows, {0, 4});
  out << horses.size() << " horses, " << game::DistinctNames(horses) << " different names\n";
}

int Check(platform::FileSystem& files, const std::string& path, std::ostream& out) {
  // The bytes are read once and used for both the problems and the counts, so the two describe the
  // same state of the file even if the game writes in between.
  const std::string bytes = ExistingStable(files, path);
  const auto problems = CheckStable(bytes);
  for (const auto& problem : problems) {
    out << path << ": " << problem << "\n";
  }
  const auto horses = WholeRecords(bytes);
  if (problems.empty()) {
    out << path << ": " << horses.size() << " horses, " << game::DistinctNames(horses)
        << " different names: sound\n";
    return 0;
  }
  out << path << ": " << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
  // The 1 becomes the exit code of the program, so a script can tell a stable with problems from a
  // sound one without reading the output.
  return 1;
}

void Export(platform::FileSystem& files, const std::string& path, std::ostream& out) {
  // The heading starts with '#', so ParseStableSource skips it and the output can go back into
  // create unchanged.
  out << "# name | owner | last finish | wins\n";
  for (const auto& horse : WholeRecords(ExistingStable(files, path))) {
    out << HorseLine(horse) << "\n";
  }
}

void Create(platform::FileSystem& files, const std::string& path, const std::string& source_path,
            bool force, std::ostream& out) {
  std::ifstream in(source_path, std::ios::binary);
  if (!in) {
    Fail("cannot read the text source " + source_path + ": " + std::strerror(errno));
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The source is parsed completely before the lock is taken and the stable touched, so one run
  // reports all bad lines and a bad source leaves an existing stable as it was.
  const StableSource source = ParseStableSource(text);
  if (!source.problems.empty()) {
    std::string message;
    for (const auto& problem : source.problems) {
      message += source_path + ":" +
                 (problem.line > 0 ? std::to_string(problem.line) + ": " : std::string(" ")) +
                 problem.reason + "\n";
    }
    message += "nothing written";
    Fail(message);
  }
  // The lock comes before the look at the size, so no other program that takes it can write a
  // stable between the check and the write. It is held until the function returns.
  const auto lock = files.Lock(path);
  if (files.Size(path) >= 0 && !force) {
    Fail(path + " exists already; add --force to replace it");
  }
  files.WriteBytes(path, Encode(source.horses));
  out << "wrote " << source.horses.size() << " horses to " << path << "\n";
}

void Add(platform::FileSystem& files, const std::string& path, const std::string& line,
         std::ostream& out) {
  std::string reason;
  // The line is parsed before the lock is taken, so a typing mistake never makes the game wait.
  const auto horse = ParseHorseLine(line, reason);
  if (!horse) {
    Fail("cannot add '" + line + "': " + reason);
  }
  // Reading, changing and writing happen under one lock. Reading before it could lose a result the
  // game stores in the meantime, because the whole file is written back.
  const auto lock = files.Lock(path);
  auto horses = WholeRecords(ExistingStable(files, path));
  for (std::size_t i = 0; i < horses.size(); ++i) {
    // Both names are padded to 20 bytes, so plain equality works. Letter case counts here: 'Lucky
    // Byte' and 'LUCKY BYTE' may stand side by side, which is why Remove has to cope with several
    // matches.
    if (horses[i].Name == horse->Name) {
      Fail("record " + std::to_string(i + 1) + " already has the name " + Quoted(horse->Name));
    }
  }
  horses.push_back(*horse);
  files.WriteBytes(path, Encode(horses));
  out << "added " << Quoted(horse->Name) << " as record " << horses.size() << "\n";
}

void Remove(platform::FileSystem& files, const std::string& path, const std::string& which,
            std::ostream& out) {
  // The lock is taken before the records are read, since a '#NUMBER' means something only as long
  // as nobody else changes the order.
  const auto lock = files.Lock(path);
  auto horses = WholeRecords(ExistingStable(files, path));
  std::vector<std::size_t> matches;
  // A lone '#' is too short to be a number and is looked up as a name. With five records '#5'
  // selects index 4, while '#0', '#6' and '#x' are refused.
  if (which.size() > 1 && which[0] == '#') {
    const auto number = WholeNumber(which.substr(1));
    if (!number || *number < 1 || static_cast<std::size_t>(*number) > horses.size()) {
      Fail("no record " + which + "; the stable has records #1 to #" +
           std::to_string(horses.size()));
    }
    matches.push_back(static_cast<std::size_t>(*number - 1));
  } else {
    // A name that code page 437 cannot express gives no value; the loop condition then ends at
    // once and the outcome is the ordinary "no horse named" message.
    const auto wanted = Utf8ToCp437(Trim(which));
    for (std::size_t i = 0; wanted && i < horses.size(); ++i) {
      if (ascii::Upper(Trim(horses[i].Name)) == ascii::Upper(*wanted)) {
        matches.push_back(i);
      }
    }
    if (matches.empty()) {
      Fail("no horse named '" + which + "' ('racelot-stable list' shows them)");
    }
    // More than one match happens with shared names or names that differ only in letter case.
    // Rather than pick one, the tool lists their numbers so that the sysop can choose.
    if (matches.size() > 1) {
      std::string numbers;
      for (std::size_t i : matches) {
        numbers += " #" + std::to_string(i + 1);
      }
      Fail("records" + numbers + " are all named '" + which + "'; remove one by its #NUMBER");
    }
  }
  // Fail does not return, so exactly one match is left at this point.
  const std::size_t index = matches.front();
  // A copy, not a reference: erase moves the later horses down, and the name is still needed for
  // the messages.
  const game::HorseRecord removed = horses[index];
  horses.erase(horses.begin() + static_cast<std::ptrdiff_t>(index));
  // This runs on the shortened list in memory and before WriteBytes, so a refusal leaves the file
  // unchanged.
  RequireFiveNames(horses, "removing " + Quoted(removed.Name));
  files.WriteBytes(path, Encode(horses));
  out << "removed " << Quoted(removed.Name) << " (record " << index + 1 << "); " << horses.size()
      << " horses left\n";
}

void Reset(platform::FileSystem& files, const std::string& path, const std::string& field,
           const std::optional<std::string>& value, std::ostream& out) {
  std::string text;
  if (field == "wins") {
    // The value is missing when the sysop typed only 'reset wins', and that means 0. A value that
    // is given but is not a number, such as an empty text, is refused instead.
    const auto wins = value ? WholeNumber(Trim(*value)) : std::optional<int>(0);
    if (!wins || *wins > kMostWins) {
      Fail("wins must be a whole number from 0 to 9999, not '" + value.value_or("") + "'");
    }
    text = game::WinsText(*wins);
  } else if (field == "finishes" || field == "owners") {
    const std::size_t width = field == "owners" ? kOwnerWidth : kFinishWidth;
    std::string reason;
    // A missing text counts as an empty one and blanks the field. The result is unpadded here; the
    // fixed width comes with the encoding of the record.
    if (!TakeField(value.value_or(""), width, field == "owners" ? "owner" : "last finish", text,
                   reason)) {
      Fail(reason);
    }
  } else {
    // An unknown field name is a mistake in the command and ends with exit code 2, whereas a bad
    // value above ends with 1. It is caught before the lock, so the loop below sees just the three
    // known fields.
    Fail("reset takes wins, finishes or owners, not '" + field + "'", 2);
  }
  const auto lock = files.Lock(path);
  auto horses = WholeRecords(ExistingStable(files, path));
  // The conditional expression below names the member itself, not a copy, so the assignment writes
  // into the horse. Its last branch needs no test of its own, as 'finishes' is the only choice
  // left.
  for (auto& horse : horses) {
    (field == "wins" ? horse.Wins : field == "owners" ? horse.Owner : horse.LastFinish) = text;
  }
  files.WriteBytes(path, Encode(horses));
  out << "reset the " << field << " of " << horses.size() << " horses\n";
}

} // namespace

// Splits at each '|', then checks and pads the fields; the first bad field decides the reason. The
// records it returns have full-width fields, which the name comparisons in Add and
// ParseStableSource rely on.
std::optional<game::HorseRecord> ParseHorseLine(std::string_view line, std::string& reason) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto bar = line.find('|', start);
    // Without another bar the length is npos and the rest of the line is taken. A line with n bars
    // thus gives n + 1 fields, empty ones included: 'A|||' gives 'A' and three empty fields.
    fields.push_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) {
      break;
    }
    start = bar + 1;
  }
  if (fields.size() != 4) {
    reason = "expected 4 fields separated by '|' (name | owner | last finish | wins), found " +
             std::to_string(fields.size());
    return std::nullopt;
  }
  game::HorseRecord horse;
  // The || stops at the first field that fails, so a later field cannot overwrite the reason.
  if (!TakeField(fields[0], kNameWidth, "name", horse.Name, reason) ||
      !TakeField(fields[1], kOwnerWidth, "owner", horse.Owner, reason) ||
      !TakeField(fields[2], kFinishWidth, "last finish", horse.LastFinish, reason)) {
    return std::nullopt;
  }
  // This must come before the padding below, after which an empty name would be 20 blanks.
  if (horse.Name.empty()) {
    reason = "the name is empty";
    return std::nullopt;
  }
  const std::string wins_text = Trim(fields[3]);
  // An empty field means 0 here, although WholeNumber itself refuses empty text.
  const auto wins = wins_text.empty() ? std::optional<int>(0) : WholeNumber(wins_text);
  if (!wins || *wins > kMostWins) {
    reason = "wins '" + wins_text + "' is not a whole number from 0 to 9999";
    return std::nullopt;
  }
  // Fields are padded with blanks to the full width, as in the stable file, so that a parsed horse
  // compares equal to the same horse read from disk.
  horse.Name = game::FitText(horse.Name, kNameWidth);
  horse.Owner = game::FitText(horse.Owner, kOwnerWidth);
  horse.LastFinish = game::FitText(horse.LastFinish, kFinishWidth);
  horse.Wins = game::WinsText(*wins);
  return horse;
}

StableSource ParseStableSource(std::string_view text) {
  // Left in place, the mark would hide a '#' at the start of the first line or become part of the
  // first name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3); // a byte-order mark some editors write
  }
  StableSource source;
  // Keyed by the padded name; the value is the line where the name first stood.
  std::map<std::string, int> first_line_of;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    // A last line without a line end runs to the end of the text. The start then moves past the
    // size and ends the loop; a text that ends in '\n' adds no extra empty line.
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before anything is skipped, so comments and empty lines keep the numbers in step
    // with the sysop's editor.
    ++number;
    // With Windows line ends the '\r' is still on the line.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') {
      continue;
    }
    std::string reason;
    const auto horse = ParseHorseLine(line, reason);
    if (!horse) {
      source.problems.push_back({number, reason});
      continue;
    }
    // emplace leaves an existing entry alone, so a third horse of the same name is also told the
    // first line. The repeated horse is not added to the list.
    const auto [at, fresh] = first_line_of.emplace(horse->Name, number);
    if (!fresh) {
      source.problems.push_back({number, "the name " + Quoted(horse->Name) +
                                             " is already on line " + std::to_string(at->second)});
      continue;
    }
    source.horses.push_back(*horse);
  }
  // Asked only when all lines are good; otherwise the lines left out would also cause a misleading
  // complaint about too few horses.
  if (source.problems.empty() && game::DistinctNames(source.horses) < kRunnersPerRace) {
    source.problems.push_back(
        {0, "only " + std::to_string(source.horses.size()) +
                " horses; a race needs at least five horses with different names"});
  }
  return source;
}

std::string HorseLine(const game::HorseRecord& horse) {
  // The wins are written as a number read by the game's own rule, and a negative one becomes 0,
  // because ParseHorseLine accepts no sign.
  return cp437::ToUtf8(Trim(horse.Name)) + " | " + cp437::ToUtf8(Trim(horse.Owner)) + " | " +
         cp437::ToUtf8(Trim(horse.LastFinish)) + " | " +
         std::to_string(std::max(0, game::WinsValue(horse.Wins)));
}

std::vector<std::string> CheckStable(std::string_view bytes) {
  std::vector<std::string> problems;
  // Whole records only: 278 bytes are 5 records of 55 bytes and 3 stray bytes.
  const std::size_t count = bytes.size() / game::kHorseRecordSize;
  if (const std::size_t stray = bytes.size() % game::kHorseRecordSize; stray != 0) {
    problems.push_back(std::to_string(stray) + " stray bytes after record " +
                       std::to_string(count) + " (the file is not a whole number of 55-byte " +
                       "records; the game ignores them)");
  }
  const auto horses = game::ParseStable(bytes);
  struct Field {
    const char* what;
    std::string game::HorseRecord::*member;
  };
  // Pointers to members let one loop check the four text fields and name them in its messages.
  constexpr Field kFields[] = {{"name", &game::HorseRecord::Name},
                               {"owner", &game::HorseRecord::Owner},
                               {"last finish", &game::HorseRecord::LastFinish},
                               {"wins", &game::HorseRecord::Wins}};
  std::map<std::string, std::size_t> first_record_of;
  for (std::size_t i = 0; i < horses.size(); ++i) {
    const auto& horse = horses[i];
    const std::string record = "record " + std::to_string(i + 1) + ": ";
    for (const Field& field : kFields) {
      const std::string& text = horse.*field.member;
      // Only the first control byte of a field is reported. The cast matters: code page 437
      // letters above 127 may be negative as plain char and would otherwise count as control
      // bytes.
      const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
      });
      if (control == text.end()) {
        continue;
      }
      // Padding means NUL from the first control byte to the end of the field. A NUL with anything
      // else after it is reported as the control byte 0x0.
      const bool nul_padding =
          *control == '\0' && std::all_of(control, text.end(), [](char c) { return c == '\0'; });
      std::ostringstream byte;
      byte << std::hex << static_cast<int>(static_cast<unsigned char>(*control));
      problems.push_back(record + "the " + field.what +
                         (nul_padding ? " is padded with NUL bytes instead of blanks"
                                      : " holds the control byte 0x" + byte.str()));
    }
    // A name of nothing but NUL bytes is tested separately, as it may not be blank after Trim.
    if (Trim(horse.Name).empty() ||
        std::all_of(horse.Name.begin(), horse.Name.end(), [](char c) { return c == '\0'; })) {
      problems.push_back(record + "the name is empty");
    }
    const std::string wins = Trim(horse.Wins);
    // Wins that contain a NUL byte were reported by the field loop above already, so they are not
    // reported twice. ' 1x' is reported as '1x', together with the number the game makes of it.
    if (!WholeNumber(wins) && wins.find('\0') == std::string::npos) {
      problems.push_back(record + "wins " + Quoted(horse.Wins) +
                         " is not a whole number (the game reads " +
                         std::to_string(game::WinsValue(horse.Wins)) + ")");
    }
    // The first holder of a name stays in the map, so each later record with that name points back
    // to it.
    const auto [at, fresh] = first_record_of.emplace(horse.Name, i + 1);
    if (!fresh) {
      problems.push_back(record + "has the name " + Quoted(horse.Name) + " of record " +
                         std::to_string(at->second) +
                         " (names should be unique; the two never run in the same race)");
    }
  }
  // Different names are counted, not records, so a long stable of repeated names is caught too,
  // and an empty file reports 0.
  const int names = game::DistinctNames(horses);
  if (names < kRunnersPerRace) {
    problems.push_back("only " + std::to_string(names) +
                       " different names: a race needs five horses with different names, and "
                       "the game would wait for them forever");
  }
  return problems;
}

int RunStableTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  platform::FileSystem& files) {
  // The commands below report trouble through Fail, which carries the exit code: 1 unless a 2
  // marks a usage error. RunTool handles the options and calls the lambda with the words that
  // remain.
  return RunTool(
      "racelot-stable", kUsage, args, {"--force"}, out, err, [&](const ToolArguments& parsed) {
        const std::string dir = parsed.dir.value_or("");
        if (!dir.empty() && !std::filesystem::is_directory(dir)) {
          Fail("the door directory " + dir + " is not a folder that can be entered");
        }
        const std::string command = parsed.words.front();
        const std::vector<std::string> rest(parsed.words.begin() + 1, parsed.words.end());
        const std::string path = StablePath(dir);
        // Checks the number of words after the command, so that the branches below can use rest[0]
        // without a test of their own.
        auto want = [&](std::size_t least, std::size_t most) {
          if (rest.size() < least || rest.size() > most) {
            Fail("wrong number of arguments for " + command + "\n" + std::string(kUsage), 2);
          }
        };
        if (command == "list") {
          want(0, 0);
          List(files, path, out);
        } else if (command == "check") {
          want(0, 0);
          return Check(files, path, out);
        } else if (command == "export") {
          want(0, 0);
          Export(files, path, out);
        } else if (command == "create") {
          want(1, 2);
          // --force arrives among the words and counts only as the second one, after the text
          // file; any other second word is refused rather than ignored.
          const bool force = rest.size() == 2 && rest[1] == "--force";
          if (rest.size() == 2 && !force) {
            Fail("create takes a text file and, to replace a stable, --force", 2);
          }
          Create(files, path, rest[0], force, out);
        } else if (command == "add") {
          want(1, 1);
          Add(files, path, rest[0], out);
        } else if (command == "remove") {
          want(1, 1);
          Remove(files, path, rest[0], out);
        } else if (command == "reset") {
          want(1, 2);
          Reset(files, path, rest[0], rest.size() == 2 ? std::optional(rest[1]) : std::nullopt,
                out);
        } else {
          Fail("unknown command '" + command + "'\n" + std::string(kUsage), 2);
        }
        // Reached by the commands that either succeed or fail through Fail; check returns its own
        // code above.
        return 0;
      });
}

} // namespace tools
