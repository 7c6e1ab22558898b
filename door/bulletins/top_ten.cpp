// The top-ten scoreboard: score file, update rule, plain and colour bulletins, viewer.
// Columns count from 1.
#include "door/bulletins/top_ten.h"
#include "door/bulletins/top_ten_internal.h"

#include "door/bulletins/name_case.h"
#include "door/bulletins/shown_name.h"
#include "door/bulletins/web_page.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"
#include "platform/text/number_scan.h"
#include "platform/text/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace door {

namespace {

constexpr std::string_view kNoName = "NO NAME";
constexpr std::string_view kEsc = "\x1b";

// Plain bulletin: the rank digits end in column 12, the score field is columns 57 to 66.
constexpr int kScoreColumn = 57;
constexpr int kScoreWidth = 10;
// Colour bulletin: the cursor moves past the rank text so that the score starts in column 61.
constexpr int kColourScoreGap = 49;

// Colours of the bulletins, bright on black.
constexpr std::string_view kTitleColour = "\x1b[1;37;40m";     // bright white
constexpr std::string_view kDateColour = "\x1b[1;32;40m";      // bright green
constexpr std::string_view kRuleColour = "\x1b[1;33;40m";      // bright yellow
constexpr std::string_view kFirstRankColour = "\x1b[1;31;40m"; // bright red
constexpr std::string_view kRankColour = "\x1b[1;36;40m";      // bright cyan

std::int32_t ReadScore(std::string_view text) {
  // A real number with an exponent (E or D, as number input has always accepted) after any
  // blanks and tabs; halves round to the even neighbour, as a real assigned to a whole number
  // always has.
  const ascii::ScannedNumber number =
      ascii::ScanNumber(text, {.skip = ascii::kSpaceAndTab, .exponent = true});
  const double value = std::nearbyint(ascii::RealValue(number));
  if (!(value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())) {
    throw platform::RuntimeError(platform::error_code::kOverflow, 0,
                                 "score out of range in the score file");
  }
  return static_cast<std::int32_t>(value);
}

std::string Blanks(int count) {
  return std::string(count > 0 ? count : 0, ' ');
}

// Blanks that centre a text on the 80-column line, rounded toward zero.
int CentringBlanksRoundedDown(std::string_view text) {
  const int n = (80 - static_cast<int>(text.size())) / 2;
  return n > 0 ? n : 0;
}

std::string ScoreField(std::int32_t score) {
  const std::string digits = std::to_string(score);
  return Blanks(kScoreWidth - static_cast<int>(digits.size())) + digits;
}

std::string UpdatedLine(const platform::LocalTime& now) {
  return "Last updated on " + ascii::TwoDigits(now.month) + "-" + ascii::TwoDigits(now.day) + "-" +
         std::to_string(now.year) + " at " + ascii::TwoDigits(now.hour) + ":" +
         ascii::TwoDigits(now.minute);
}

std::string CursorForward(int columns) {
  return std::string(kEsc) + "[" + std::to_string(columns > 0 ? columns : 0) + "C";
}

// The signed decimal form of the door's number output: " 500 ", "-7 ".
std::string SignedDecimal(std::int32_t value) {
  return (value >= 0 ? " " : "") + std::to_string(value) + " ";
}

} // namespace

std::string ScoreFileName(std::string_view game_file_name) {
  return ascii::Trim(game_file_name) + ".BUL";
}

std::vector<std::string> NewScoreFileLines(std::string_view game_file_name) {
  std::vector<std::string> lines{std::string(game_file_name) + ".BLT"};
  lines.insert(lines.end(), kTopTenEntries, "0," + std::string(kNoName));
  return lines;
}

std::vector<std::string> WholeTextLines(std::string_view text) {
  if (!text.empty() && text.back() == '\x1a') {
    text.remove_suffix(1);
  }
  return ascii::SplitLines(text);
}

TopTenEntry ParseScoreEntry(std::string_view line) {
  const auto comma = line.find(',');
  if (comma == std::string_view::npos) {
    return {};
  }
  return {ReadScore(line.substr(0, comma)), std::string(line.substr(comma + 1))};
}

void ParseScoreFile(const std::vector<std::string>& lines, std::string& bulletin_path,
                    TopTen& entries) {
  if (lines.size() < 1 + kTopTenEntries) {
    throw platform::RuntimeError(platform::error_code::kInputPastEnd, 0,
                                 "score file has fewer than 11 lines");
  }
  bulletin_path = lines[0];
  for (int i = 0; i < kTopTenEntries; ++i) {
    entries[static_cast<std::size_t>(i)] = ParseScoreEntry(lines[static_cast<std::size_t>(i) + 1]);
  }
}

bool EnterScore(TopTen& entries, std::string_view user_name, std::int32_t score) {
  const std::string shown = ShownName(user_name);
  const std::string key = ascii::Upper(shown);
  std::size_t p = kTopTenEntries - 1; // without a listing the new entry pushes rank 10 off
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (ascii::Upper(ShownName(entries[i].name)) == key) {
      if (entries[i].score >= score) {
        return false;
      }
      p = i;
      break;
    }
  }
  std::size_t place = 0;
  while (place < entries.size() && entries[place].score >= score) {
    ++place;
  }
  if (place == entries.size()) {
    return false;
  }
  for (std::size_t i = p; i > place; --i) {
    entries[i] = entries[i - 1];
  }
  std::string name = shown;
  ProperCaseName(name);
  entries[place] = {score, name};
  return true;
}

std::string ColourBulletinPath(std::string_view bulletin_path) {
  // "/" separates directories too: the sysop may write a Linux path.
  const auto slash = bulletin_path.find_last_of("\\/");
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view directory = bulletin_path.substr(0, name_start);
  const std::string_view name = bulletin_path.substr(name_start);
  std::string colour_name;
  const auto dot = name.find('.');
  if (dot != std::string_view::npos) {
    // An eight-character base name gives up its last letter for the mark.
    const std::size_t keep = dot == 8 ? 7 : dot;
    colour_name = std::string(name.substr(0, keep)) + "G" + std::string(name.substr(dot));
  } else {
    colour_name = std::string(name.substr(0, name.size() < 8 ? name.size() : 7)) + "G";
  }
  // A name that already ends in the mark ("BULLETIG.BLT") would give the plain bulletin's own
  // name and overwrite it: the colour bulletin then takes the ANSI extension instead.
  if (ascii::SameIgnoringCase(colour_name, name)) {
    colour_name = std::string(name.substr(0, dot)) + ".ANS";
    if (ascii::SameIgnoringCase(colour_name, name)) {
      colour_name = std::string(name) + "G";
    }
  }
  return std::string(directory) + colour_name;
}

BulletinLines RenderRankedBulletin(std::string_view title, const platform::LocalTime& now,
                                   const std::vector<BulletinRow>& rows) {
  BulletinLines lines;
  const std::string updated = UpdatedLine(now);
  const int title_blanks = CentringBlanksRoundedDown(title);
  const int updated_blanks = CentringBlanksRoundedDown(updated);

  lines.plain.push_back(Blanks(title_blanks) + std::string(title));
  lines.plain.push_back(Blanks(updated_blanks) + updated);
  lines.plain.push_back(std::string(79, '='));
  lines.colour.push_back(std::string(kTitleColour) + CursorForward(title_blanks) +
                         std::string(title));
  lines.colour.push_back(std::string(kDateColour) + CursorForward(updated_blanks) + updated);
  const std::string colour_rule = std::string(kRuleColour) + std::string(79, '\xCD'); // ═
  lines.colour.push_back(colour_rule);

  int rank = 0;
  for (const BulletinRow& row : rows) {
    ++rank;
    // Rank 10 starts one column further left so that the rank digits line up.
    const int indent = rank < 10 ? 10 : 9;
    const std::string rank_text = " " + std::to_string(rank) + ". " + row.text;
    const std::string score = ScoreField(row.score);
    const int next_column = indent + static_cast<int>(rank_text.size()) + 1;
    if (next_column <= kScoreColumn) {
      lines.plain.push_back(Blanks(indent) + rank_text + Blanks(kScoreColumn - next_column) +
                            score);
    } else {
      // A name too long for its line puts the score under the score column on a line of its own.
      lines.plain.push_back(Blanks(indent) + rank_text);
      lines.plain.push_back(Blanks(kScoreColumn - 1) + score);
    }

    const std::string_view colour = rank == 1 ? kFirstRankColour : kRankColour;
    const int gap = kColourScoreGap + (rank < 10 ? 0 : 1) - static_cast<int>(rank_text.size());
    lines.colour.push_back(std::string(colour) + CursorForward(indent + 1) + rank_text +
                           std::string(colour) + CursorForward(gap) + score);
  }

  lines.plain.push_back(std::string(79, '='));
  lines.colour.push_back(colour_rule);
  return lines;
}

TopTenFiles RenderTopTen(std::string_view game_title, const platform::LocalTime& now,
                         std::string_view bulletin_path, const TopTen& entries) {
  std::vector<BulletinRow> rows;
  TopTenFiles files;
  files.score_file.push_back(std::string(bulletin_path));
  for (const TopTenEntry& entry : entries) {
    const std::string name = ShownName(entry.name);
    files.score_file.push_back(SignedDecimal(entry.score) + "," + name);
    rows.push_back({name, entry.score});
  }
  BulletinLines bulletins =
      RenderRankedBulletin(std::string(game_title) + " Top Ten Scores", now, rows);
  files.plain_bulletin = std::move(bulletins.plain);
  files.colour_bulletin = std::move(bulletins.colour);
  return files;
}

void NoteOnce(Door& door, std::string note) {
  std::vector<std::string>& notes = door.session.visit.LogNotes;
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) {
    notes.push_back(std::move(note));
  }
}

std::string HonouredBulletinPath(Door& door, const std::string& score_file_name,
                                 const std::string& line_one,
                                 const std::optional<platform::FileOwner>& owner) {
  if (!owner || owner->trusted) {
    return line_one;
  }
  std::string in_door_folder = NewScoreFileLines(door.session.names.GameFileName).front();
  if (line_one != in_door_folder) {
    std::string note = "bulletin path " + line_one + " of " + score_file_name +
                       " not followed: the file belongs to user " + std::to_string(owner->uid) +
                       ", not to the door's user or root; bulletins written to " + in_door_folder;
    NoteOnce(door, std::move(note));
  }
  return in_door_folder;
}

void TopTenLoad(Door& door, std::string& score_file_name, std::string& bulletin_path,
                TopTen& entries) {
  score_file_name = ScoreFileName(door.session.names.GameFileName);
  // Missing, or too short to hold anything: start again from the template.
  if (door.files.Size(score_file_name) < 10) {
    door.files.WriteLines(score_file_name, NewScoreFileLines(door.session.names.GameFileName));
  }
  ParseScoreFile(WholeTextLines(door.files.ReadBytes(score_file_name)), bulletin_path, entries);
  bulletin_path =
      HonouredBulletinPath(door, score_file_name, bulletin_path, door.files.Owner(score_file_name));
  door.session.BulletinPath = bulletin_path;
}

void TopTenWrite(Door& door, const std::string& score_file_name, const std::string& bulletin_path,
                 const TopTen& entries) {
  const TopTenFiles files =
      RenderTopTen(door.session.names.GameTitle, door.clock.Now(), bulletin_path, entries);
  door.files.WriteLines(bulletin_path, files.plain_bulletin);
  door.files.WriteLines(score_file_name, files.score_file);
  door.files.WriteLines(ColourBulletinPath(bulletin_path), files.colour_bulletin);
}

namespace {

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
  }
  return lines;
}

// The score file as its lines ended by CR LF; a missing or damaged one (under 10 bytes) as the
// new file that takes its place.
std::string ScoreFileText(Door& door, const std::string& score_file_name) {
  if (door.files.Size(score_file_name) < 10) {
    return JoinCrLf(NewScoreFileLines(door.session.names.GameFileName));
  }
  return JoinCrLf(WholeTextLines(door.files.ReadBytes(score_file_name)));
}

// The two bulletins of one scoreboard, written and flushed beside their files, and the web
// site's page and data when the sysop has named a folder for them.
struct PreparedBulletins {
  std::unique_ptr<platform::Replacement> plain;
  std::unique_ptr<platform::Replacement> colour;
  std::vector<std::unique_ptr<platform::Replacement>> web;
  std::string web_failure;
};

PreparedBulletins PrepareBulletins(Door& door, const std::string& bulletin_path,
                                   const TopTen& entries, const std::optional<WebLeague>& league) {
  const TopTenFiles files =
      RenderTopTen(door.session.names.GameTitle, door.clock.Now(), bulletin_path, entries);
  PreparedBulletins prepared;
  prepared.plain = door.files.PrepareReplace(bulletin_path, JoinCrLf(files.plain_bulletin));
  prepared.colour =
      door.files.PrepareReplace(ColourBulletinPath(bulletin_path), JoinCrLf(files.colour_bulletin));
  prepared.web =
      PrepareWebStandings(door, StandingsOf(door, entries, league), prepared.web_failure);
  return prepared;
}

} // namespace

void TopTenUpdate(Door& door, std::int32_t score, std::optional<WebLeague> league) {
  // The slow part, writing and flushing the three files, runs without the score file's lock, so
  // that a slow disk stalls no other node's score: the lock is held to read the score file and to
  // put new files in place. The bulletins are ready before the score file changes (a bulletin
  // that cannot be written leaves the scores alone) and go in place, under the lock, only while
  // the score file still holds their scoreboard: an update that came later writes its own, so the
  // bulletins never go back to an older board. The web page goes with them; a web folder that
  // cannot be written is only noted in the visit's log.
  const std::string score_file_name = ScoreFileName(door.session.names.GameFileName);
  std::optional<platform::FileOwner> owner;
  const auto read = [&] {
    owner = door.files.Owner(score_file_name);
    return ScoreFileText(door, score_file_name);
  };
  std::string bulletin_path;
  TopTen entries;
  std::string score_text;
  PreparedBulletins bulletins;
  platform::ReplaceWhenUnchanged(
      door.files, score_file_name, read,
      [&](const std::string& current) -> std::optional<std::string> {
        ParseScoreFile(SplitCrLf(current), bulletin_path, entries);
        bulletin_path = HonouredBulletinPath(door, score_file_name, bulletin_path, owner);
        EnterScore(entries, door.session.drop.UserName, score);
        bulletins = PrepareBulletins(door, bulletin_path, entries, league);
        score_text = JoinCrLf(
            RenderTopTen(door.session.names.GameTitle, door.clock.Now(), bulletin_path, entries)
                .score_file);
        return score_text;
      });
  door.session.BulletinPath = bulletin_path;
  {
    const auto lock = door.files.Lock(score_file_name);
    if (read() == score_text) {
      bulletins.plain->Commit();
      bulletins.colour->Commit();
      CommitWebStandings(bulletins.web, bulletins.web_failure);
    }
  }
  if (!bulletins.web_failure.empty()) {
    NoteOnce(door, bulletins.web_failure);
  }
  bulletins = {}; // flushes the folder entries, without the lock
}

} // namespace door
