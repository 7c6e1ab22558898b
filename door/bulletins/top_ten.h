// The top-ten scoreboard: the score file (RACELOT.BUL, named after the game's file base name),
// its best-score update rule, the plain and the ANSI colour bulletin files that the BBS offers,
// and the viewer inside the door.
//
// Score file, text lines ending in CR LF: line 1 the path of the plain bulletin (the sysop may
// point it anywhere), lines 2 to 11 the entries in rank order as "score,name". The colour
// bulletin sits beside the plain one, its file name marked with a "G". Columns count from 1.
//
// The pure functions over lines and entries are declared first; the operations that touch the
// files go through door.files, and each read-modify-write holds the score file's lock.
#pragma once

#include "door/bulletins/web_league.h"
#include "door/terminal/door.h"
#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

inline constexpr int kTopTenEntries = 10;

struct TopTenEntry {
  std::int32_t score = 0;
  std::string name;
  bool operator==(const TopTenEntry&) const = default;
};

// Entries 1 to 10 in rank order (index 0 is rank 1).
using TopTen = std::array<TopTenEntry, kTopTenEntries>;

// --- Pure parts ---

// The game's file base name without surrounding blanks, plus ".BUL".
std::string ScoreFileName(std::string_view game_file_name);
// A new score file: the bulletin path (base name plus ".BLT") and ten "0,NO NAME" entries.
std::vector<std::string> NewScoreFileLines(std::string_view game_file_name);
// The lines of a score file or a bulletin read whole: CR LF or LF ends a line, and a Ctrl-Z ends
// the text only as the file's last byte. Any other byte is data: a Ctrl-Z inside a name that an
// older door wrote does not cut the scoreboard short.
std::vector<std::string> WholeTextLines(std::string_view text);
// Line 1 into bulletin_path, lines 2 to 11 into the entries; fewer than 11 lines is run-time
// error 62 (input past end).
void ParseScoreFile(const std::vector<std::string>& lines, std::string& bulletin_path,
                    TopTen& entries);

// The colour bulletin's path: the plain bulletin's file name marked with "G" ("RACELOT.BLT" gives
// "RACELOTG.BLT", "BULLETIN.BLT" gives "BULLETIG.BLT", "BLT12" gives "BLT12G"), same directory.
std::string ColourBulletinPath(std::string_view bulletin_path);

// A ranked bulletin in the scoreboard's frame and colours: the centred title and "Last updated"
// line, the rules, and one line a rank from 1 (the row's text after the rank number, the score
// in its column), as a plain and an ANSI colour bulletin.
struct BulletinRow {
  std::string text;
  std::int32_t score = 0;
};
struct BulletinLines {
  std::vector<std::string> plain;
  std::vector<std::string> colour;
};
BulletinLines RenderRankedBulletin(std::string_view title, const platform::LocalTime& now,
                                   const std::vector<BulletinRow>& rows);

// The three files' lines (each later ended by CR LF) for one scoreboard at one moment; every
// name goes in as shown (ShownName), whatever the entries hold.
struct TopTenFiles {
  std::vector<std::string> score_file;
  std::vector<std::string> plain_bulletin;
  std::vector<std::string> colour_bulletin;
};
TopTenFiles RenderTopTen(std::string_view game_title, const platform::LocalTime& now,
                         std::string_view bulletin_path, const TopTen& entries);

// --- Operations on the files ---

// A note for the visit's line of the session log, kept once however often it is made.
void NoteOnce(Door& door, std::string note);

// The bulletin path that line 1 of the score file gives, when that file may steer the door's
// writes: only a score file of the door's own user or of root (or none yet) may send the
// bulletins elsewhere. Another user's, planted in a folder others may write, gets them in the
// door folder under the name a new score file gives, and the session log says why.
std::string HonouredBulletinPath(Door& door, const std::string& score_file_name,
                                 const std::string& line_one,
                                 const std::optional<platform::FileOwner>& owner);

// Fills the score file name, the bulletin path (also kept in session.BulletinPath) and the
// entries. A score file under 10 bytes counts as damaged and, like a missing one, is replaced by
// a new one first.
void TopTenLoad(Door& door, std::string& score_file_name, std::string& bulletin_path,
                TopTen& entries);
// Writes the plain bulletin, the score file and the colour bulletin, in that order, each file
// replaced whole.
void TopTenWrite(Door& door, const std::string& score_file_name, const std::string& bulletin_path,
                 const TopTen& entries);
// Enters session.drop.UserName with the score and writes all three files, also when nothing changed
// (the "Last updated" line then shows this update), and the web page when the sysop names a
// folder for it, with the league's table when given. Shows nothing.
void TopTenUpdate(Door& door, std::int32_t score, std::optional<WebLeague> league = {});
// Shows the plain bulletin to the caller, asking first when `ask` is "Y" (either case); ends with
// PressEnter.
void TopTenShow(Door& door, std::string_view ask);

} // namespace door
