// The league's table for the web page, as racelot-league keeps it in the door folder.
#include "door/bulletins/web_league.h"
#include "door/bulletins/web_league_internal.h"

#include "door/bulletins/shown_name.h"
#include "door/bulletins/top_ten.h"
#include "platform/runtime_error.h"
#include "platform/text/fields.h"
#include "platform/text/number_scan.h"

#include <algorithm>

namespace door {

namespace {

// Turns a league's standings into lines of TAB-parted text and reads that text back for the web
// page. WebLeagueText writes header, name, time and entries in a fixed order, and ParseWebLeague
// checks each line against its place in that order, throwing at the first that does not fit.
// ReadWebLeague looks at the file's size before loading it and turns a platform::RuntimeError into
// a log note and no table. Writer and parser share the header, the field order and the entry
// limit, so a change to one must be matched in the other.
constexpr std::string_view kHeader = "RACELOT LEAGUE TABLE 1";
// Must stay a prefix of kHeader: it tells a table with another version number from a file that is
// no table at all.
constexpr std::string_view kHeaderStart = "RACELOT LEAGUE TABLE ";
// Ten entries of long names and boards come to a few kilobytes: anything far larger is not a
// table, and is not read into memory.
constexpr std::int64_t kMostBytes = std::int64_t{64} * 1024;

[[noreturn]] void Damaged(int line, const std::string& why) {
  throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                               std::string(kWebLeagueFile) + " line " + std::to_string(line) +
                                   ": " + why);
}

// Empty fields are kept, so n TABs give n + 1 fields: "entry", TAB, "1", TAB, TAB gives four, the
// last two empty. The views point into the caller's line and last only as long as it does.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) {
      return fields;
    }
    line.remove_prefix(tab + 1);
  }
}

// A field of text: a shown name, so without control characters.
std::string Text(std::string_view field, int line) {
  if (std::any_of(field.begin(), field.end(), [](char c) {
        // CP437 letters such as 0x82 are negative where char is signed, and would count as below
        // 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
      })) {
    Damaged(line, "a control character in a name");
  }
  return std::string(field);
}

// "YYYY-MM-DDTHH:MM:SS", each part in its range.
platform::LocalTime Time(std::string_view field, int line) {
  platform::LocalTime t;
  const struct {
    std::size_t at;
    std::size_t length;
    int* value;
    int low;
    int high;
  } parts[] = {{0, 4, &t.year, 0, 9999}, {5, 2, &t.month, 1, 12},   {8, 2, &t.day, 1, 31},
               {11, 2, &t.hour, 0, 23},  {14, 2, &t.minute, 0, 59}, {17, 2, &t.second, 0, 59}};
  // The length is tested first, so the indexes after it stay inside the field.
  bool good = field.size() == 19 && field[4] == '-' && field[7] == '-' && field[10] == 'T' &&
              field[13] == ':' && field[16] == ':';
  for (const auto& part : parts) {
    // Once good is false it stays false and substr is not reached, which on a short field would
    // throw std::out_of_range instead of the error Damaged gives. Month 13 fails here against high
    // = 12.
    const std::optional<int> value =
        good ? ascii::StrictNumber<int>(field.substr(part.at, part.length)) : std::nullopt;
    good = value && *value >= part.low && *value <= part.high;
    if (good) {
      *part.value = *value;
    }
  }
  if (!good) {
    Damaged(line, "not a time");
  }
  return t;
}

std::string Note(const std::string& why) {
  return "web page without the league's table: " + why;
}

} // namespace

std::string IsoTime(const platform::LocalTime& t) {
  return std::to_string(t.year) + "-" + ascii::TwoDigits(t.month) + "-" + ascii::TwoDigits(t.day) +
         "T" + ascii::TwoDigits(t.hour) + ":" + ascii::TwoDigits(t.minute) + ":" +
         ascii::TwoDigits(t.second);
}

std::string WebLeagueText(const WebLeague& league) {
  std::string text = std::string(kHeader) + "\nname\t" + ShownName(league.name) + "\nmade\t" +
                     IsoTime(league.made) + "\n";
  // The parser refuses an eleventh entry, so a longer list is trimmed to its first ten here.
  const std::size_t count =
      std::min(league.entries.size(), static_cast<std::size_t>(kTopTenEntries));
  for (std::size_t i = 0; i < count; ++i) {
    const WebEntry& entry = league.entries[i];
    // ShownName blanks control characters; a raw TAB in a name would add a field and a raw LF
    // would start a new line.
    text += "entry\t" + std::to_string(entry.score) + "\t" + ShownName(entry.name) + "\t" +
            ShownName(entry.board) + "\n";
  }
  return text;
}

WebLeague ParseWebLeague(std::string_view text) {
  if (!text.empty() && text.back() != '\n') {
    Damaged(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1, "cut short");
  }
  WebLeague league;
  int line_number = 0;
  for (const std::string& line : WholeTextLines(text)) {
    ++line_number;
    if (line_number == 1) {
      if (line != kHeader) {
        Damaged(1, line.starts_with(kHeaderStart) ? "a version this door does not know"
                                                  : "not a league table");
      }
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    // Place, field count and keyword must all agree, so a blank line, or "made" ahead of "name",
    // ends in the last branch.
    if (line_number == 2 && fields.size() == 2 && fields[0] == "name") {
      league.name = Text(fields[1], line_number);
    } else if (line_number == 3 && fields.size() == 2 && fields[0] == "made") {
      league.made = Time(fields[1], line_number);
    } else if (line_number > 3 && fields.size() == 4 && fields[0] == "entry") {
      if (league.entries.size() == static_cast<std::size_t>(kTopTenEntries)) {
        Damaged(line_number, "more than ten entries");
      }
      const std::optional<std::int32_t> score = ascii::StrictNumber<std::int32_t>(fields[1]);
      if (!score) {
        Damaged(line_number, "not a score");
      }
      WebEntry entry;
      entry.score = *score;
      entry.name = Text(fields[2], line_number);
      entry.board = Text(fields[3], line_number);
      league.entries.push_back(std::move(entry));
    } else {
      Damaged(line_number, "a line out of place");
    }
  }
  if (line_number < 3) {
    Damaged(line_number + 1, "cut short");
  }
  return league;
}

std::optional<WebLeague> ReadWebLeague(Door& door) {
  try {
    const std::int64_t size = door.files.Size(kWebLeagueFile);
    if (size < 0) {
      NoteOnce(door, Note(std::string(kWebLeagueFile) +
                          " is not there yet (racelot-league receive writes it)"));
      return std::nullopt;
    }
    if (size > kMostBytes) {
      NoteOnce(door, Note(std::string(kWebLeagueFile) + " is " + std::to_string(size) +
                          " bytes long, not a league table"));
      return std::nullopt;
    }
    return ParseWebLeague(door.files.ReadBytes(kWebLeagueFile));
  } catch (const platform::RuntimeError& e) {
    NoteOnce(door, Note(e.what()));
    return std::nullopt;
  }
}

} // namespace door
