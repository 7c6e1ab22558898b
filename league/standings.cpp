// The league's top ten and its two bulletins.
#include "league/standings.h"

#include "door/bulletins/shown_name.h"
#include "platform/text/ascii.h"

#include <algorithm>

namespace league {

namespace {

// The player's name starts in column 15 of the plain bulletin, the board's name in column 40 and
// runs at most to column 55, before the score's field.
constexpr std::size_t kNameWidth = 25;
// Together with kNameWidth this gives the columns: 15 + 25 = 40 for the board's first letter and
// 40 + 16 - 1 = 55 for its last.
constexpr std::size_t kBoardNameWidth = 16;
constexpr std::string_view kNoName = "NO NAME";

// A blank name is unused whatever its score, but "NO NAME" only with a score of 0. So a player of
// that name with 300 still counts, and so does a named player with 0.
bool IsUnusedPlace(const door::TopTenEntry& entry) {
  const std::string name = ascii::Trim(entry.name);
  return name.empty() || (entry.score == 0 && ascii::SameIgnoringCase(name, kNoName));
}

std::string RowText(const LeagueEntry& entry) {
  if (entry.board_name.empty()) {
    return entry.name;
  }
  std::string text = entry.name;
  // A name of 25 characters or more still gets one blank after it, which pushes the board's name
  // to the right: 40 letters put it 41 characters into the row instead of 25. The name itself is
  // not cut here.
  text.resize(std::max(text.size() + 1, kNameWidth), ' ');
  return text + entry.board_name.substr(0, kBoardNameWidth);
}

} // namespace

std::vector<LeagueEntry> LeagueTopTen(const std::vector<BoardStanding>& boards) {
  // The board number and place serve only the sort below; they are dropped when the entries are
  // copied out.
  struct Candidate {
    LeagueEntry entry;
    int board;
    std::size_t place;
  };
  std::vector<Candidate> candidates;
  for (const BoardStanding& board : boards) {
    for (std::size_t place = 0; place < board.entries.size(); ++place) {
      const door::TopTenEntry& entry = board.entries[place];
      if (!IsUnusedPlace(entry)) {
        // Names from other boards are data, never terminal commands.
        candidates.push_back(
            {{entry.score, door::ShownName(entry.name), door::ShownName(board.board_name)},
             board.board,
             place});
      }
    }
  }
  // std::sort does not keep equal elements in their order, so the comparison must settle ties
  // itself. With 700 on boards 3 and 1, board 1 goes first however the boards were passed in.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.entry.score != b.entry.score) {
      return a.entry.score > b.entry.score;
    }
    return a.board != b.board ? a.board < b.board : a.place < b.place;
  });
  std::vector<LeagueEntry> top;
  // Runs to ten whatever the number of candidates, so the bulletins get a full list even when no
  // board has sent anything.
  for (std::size_t i = 0; i < static_cast<std::size_t>(door::kTopTenEntries); ++i) {
    top.push_back(i < candidates.size() ? candidates[i].entry
                                        : LeagueEntry{0, std::string(kNoName), {}});
  }
  return top;
}

door::BulletinLines RenderLeagueBulletins(const platform::LocalTime& now,
                                          const std::vector<LeagueEntry>& entries) {
  // Rows keep the order of `entries`; nothing is sorted here, so the caller passes them best
  // first, as LeagueTopTen returns them.
  std::vector<door::BulletinRow> rows;
  for (const LeagueEntry& entry : entries) {
    rows.push_back({RowText(entry), entry.score});
  }
  return door::RenderRankedBulletin("RACELOT League Top Ten", now, rows);
}

void WriteLeagueBulletins(platform::FileSystem& files, std::string_view bulletin_path,
                          const door::BulletinLines& lines) {
  files.WriteLines(bulletin_path, lines.plain);
  // The colour file's name is derived from the plain one: BLT/LEAGUE.TXT gives BLT/LEAGUEG.TXT.
  files.WriteLines(door::ColourBulletinPath(bulletin_path), lines.colour);
}

} // namespace league
