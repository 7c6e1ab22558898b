// Tests of the top-ten update rule, the score file's reading and the bulletins it writes.
#include "door/bulletins/top_ten_internal.h"

#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

using door::TopTen;
using door::TopTenEntry;

// A scoreboard from its first entries; the rest are template entries.
TopTen Board(std::initializer_list<TopTenEntry> first) {
  TopTen board;
  // A default entry has an empty name, so the unused ranks must be filled for whole-board
  // comparisons with the template to match.
  board.fill({0, "NO NAME"});
  std::size_t i = 0;
  for (const TopTenEntry& e : first) {
    // The index is not checked against the board's size, so a list may hold at most ten entries.
    board[i++] = e;
  }
  return board;
}

// Ten callers with 1000, 900, ... 100.
TopTen FullBoard() {
  TopTen board;
  for (int i = 0; i < 10; ++i) {
    // Index 0 gives 1000 for "Caller 1" and index 9 gives 100 for "Caller 10", so a caller's
    // number is also the rank.
    board[static_cast<std::size_t>(i)] = {1000 - 100 * i, "Caller " + std::to_string(i + 1)};
  }
  return board;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    // The last line gets its CR LF too, as in the files the door writes.
    out += line + "\r\n";
  }
  return out;
}

std::string Fixture(const std::string& name) {
  // The variable names the source tree's root; without it the path is relative to the current
  // directory, so the test must then run from that root.
  const char* root = std::getenv("RACELOT_SOURCE_DIR");
  // Binary mode keeps each CR LF as it is on every platform, which the byte-for-byte comparison
  // needs. A file that can't be opened gives an empty string, not an error.
  std::ifstream in(std::string(root ? root : ".") + "/door/bulletins/testdata/" + name,
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& crlf_text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < crlf_text.size()) {
    const auto end = crlf_text.find("\r\n", start);
    // The line end is left out, and text ending in CR LF yields no empty last line: "A\r\nB\r\n"
    // gives "A" and "B".
    lines.push_back(crlf_text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// One call of the update rule with the whole board before and after it, so that a wrongly moved or
// lost entry at any rank shows up, not only the caller's own.
struct UpdateCase {
  const char* name;
  TopTen before;
  std::string user;
  std::int32_t score;
  TopTen after;
};

TEST(TopTenUpdateRule, KeepsEachNameOnceWithItsBestScore) {
  // Caller 7 (400) comes back with 850: ranks 3 to 6 move down one place, 8 to 10 stay.
  const TopTen moved_up = {{{1000, "Caller 1"},
                            {900, "Caller 2"},
                            {850, "Caller 7"},
                            {800, "Caller 3"},
                            {700, "Caller 4"},
                            {600, "Caller 5"},
                            {500, "Caller 6"},
                            {300, "Caller 8"},
                            {200, "Caller 9"},
                            {100, "Caller 10"}}};
  TopTen tenth_displaced = FullBoard();
  // Caller 10 holds 100, so 101 is the lowest score that can enter a full board.
  tenth_displaced[9] = {101, "Newcomer"};
  TopTen new_in_middle = FullBoard();
  // Copies from the bottom up, so that each entry is moved before its place is overwritten: index
  // 8 goes to 9 first, and index 4 to 5 last. That frees index 4, rank 5, for the newcomer.
  for (std::size_t i = 9; i > 4; --i) {
    new_in_middle[i] = new_in_middle[i - 1];
  }
  new_in_middle[4] = {700, "Mary-Jane O'Neil"}; // below Caller 4's 700; Caller 10 drops off

  // User names are given in mixed case on purpose: the entered name is proper-cased, and a listed
  // name must be found whatever the case.
  const UpdateCase cases[] = {
      {"first use: a positive score takes rank 1", Board({}), "JO RAY", 500,
       Board({{500, "Jo Ray"}})},
      {"first use: a score of 0 does not displace the template", Board({}), "JO RAY", 0, Board({})},
      {"a negative score is never entered", Board({}), "JO RAY", -3, Board({})},
      {"listed with a higher score: unchanged", Board({{900, "Jo Ray"}}), "JO RAY", 500,
       Board({{900, "Jo Ray"}})},
      {"listed with an equal score: unchanged", Board({{900, "Jo Ray"}}), "JO RAY", 900,
       Board({{900, "Jo Ray"}})},
      {"a better score moves up, nobody drops off", FullBoard(), "CALLER 7", 850, moved_up},
      {"a tie with the tenth is not entered", FullBoard(), "Newcomer", 100, FullBoard()},
      {"one point more displaces the tenth", FullBoard(), "NEWCOMER", 101, tenth_displaced},
      {"a tie ranks below the listed score", FullBoard(), "mary-jane o'neil", 700, new_in_middle},
      {"names match without regard to case", Board({{500, "John Smith"}}), "JOHN SMITH", 400,
       Board({{500, "John Smith"}})},
      {"a case-blind match is replaced in place", Board({{800, "Al"}, {500, "John Smith"}}),
       "JOHN SMITH", 600, Board({{800, "Al"}, {600, "John Smith"}})},
      {"a longer name is another caller", Board({{500, "Bob"}}), "BOBBY", 400,
       Board({{500, "Bob"}, {400, "Bobby"}})},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EnterScore changes the board in place, so it works on a copy and the original stays for the
    // comparison below.
    TopTen board = c.before;
    const bool changed = door::EnterScore(board, c.user, c.score);
    EXPECT_EQ(board, c.after);
    // The return value must be true exactly when the board differs, so a tie or a lower score has
    // to report false.
    EXPECT_EQ(changed, board != c.before);
  }
}

TEST(TopTenScoreFile, EntryLinesAreReadLeniently) {
  // Only the first comma separates, so later ones belong to the name. Fractions round to the
  // nearest whole number and halves to the even one, which is why 1.5 and 2.5 both give 2. Text
  // without a leading number counts as 0.
  const std::pair<std::string, TopTenEntry> cases[] = {
      {" 500 ,Jo Ray", {500, "Jo Ray"}},
      {"0,NO NAME", {0, "NO NAME"}},
      {"-7 ,Name, with, commas", {-7, "Name, with, commas"}},
      {"  12abc ,Prefix", {12, "Prefix"}},
      {"abc,Not a number", {0, "Not a number"}},
      {",Empty score", {0, "Empty score"}},
      {"1.5,Half up to even", {2, "Half up to even"}},
      {"2.5,Half down to even", {2, "Half down to even"}},
      {"1E3,Exponent", {1000, "Exponent"}},
      {"2147483647,Largest", {2147483647, "Largest"}},
      {"no comma at all", {0, ""}},
  };
  for (const auto& [line, entry] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(door::ParseScoreEntry(line), entry);
  }
  // The largest score is 2147483647; anything beyond it must raise the error rather than be cut to
  // fit. The exception is caught by hand because its code is checked as well as its type.
  try {
    door::ParseScoreEntry("99999999999,Too big");
    ADD_FAILURE() << "a score beyond 32 bits is an overflow";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kOverflow);
  }
}

TEST(TopTenScoreFile, ShortFileIsInputPastEnd) {
  // The template is a complete file of one path line and ten entries, so taking off its last line
  // gives the longest file that is still too short.
  std::vector<std::string> lines = door::NewScoreFileLines("RACELOT");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "RACELOT.BLT");
  EXPECT_EQ(lines[10], "0,NO NAME");
  lines.pop_back();
  std::string path;
  TopTen board;
  try {
    door::ParseScoreFile(lines, path, board);
    ADD_FAILURE() << "ten lines must not parse";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
  }
  // Blanks around the game's base name must not end up in the file name.
  EXPECT_EQ(door::ScoreFileName(" RACELOT "), "RACELOT.BUL");
}

// One known scoreboard, rendered by hand into the expected files under testdata/.
TEST(TopTenBulletins, MatchTheExpectedFilesByteForByte) {
  // The same fixture is the input here and the expected score file at the end, so its entries must
  // already be in the form the door writes.
  const std::vector<std::string> score_lines = Lines(Fixture("board.bul"));
  ASSERT_EQ(score_lines.size(), 11u);
  std::string path;
  TopTen board;
  door::ParseScoreFile(score_lines, path, board);
  EXPECT_EQ(path, "C:\\BBS\\BLT\\BOARD.BLT");
  // Index 6 is rank 7. The tildes in the name must come through parsing as plain characters.
  EXPECT_EQ(board[6], (TopTenEntry{1, "Sam ~Tilde~ Lee"}));

  // The time is passed in, not read from a clock, so the "Last updated" line matches the stored
  // files on every run.
  const door::TopTenFiles files =
      door::RenderTopTen("RACELOT", {1994, 1, 28, 14, 5, 9}, path, board);
  EXPECT_EQ(Joined(files.plain_bulletin), Fixture("board.blt"));
  EXPECT_EQ(Joined(files.colour_bulletin), Fixture("boardg.blt"));
  // Closes the round trip: parsing and rendering again must give back the path and all ten entries
  // byte for byte.
  EXPECT_EQ(Joined(files.score_file), Fixture("board.bul"));
}

TEST(TopTenBulletins, TooLongANamePutsTheScoreOnTheNextLine) {
  const std::string name(50, 'x'); // rank text " 1. " + 50 letters runs past column 56
  const door::TopTenFiles files = door::RenderTopTen(
      "RACELOT", {}, "RACELOT.BLT", Board({{77, name}, {5, std::string(42, 'y')}}));
  // A bulletin normally has 14 lines: title, date, rule, ten ranks and rule. The wrapped score of
  // rank 1 adds one, so rank 2 is found at index 5 instead of 4.
  ASSERT_EQ(files.plain_bulletin.size(), 15u);
  EXPECT_EQ(files.plain_bulletin[3], std::string(10, ' ') + " 1. " + name);
  // The score keeps its column on the new line: 56 blanks, then the number right-aligned in ten
  // places, columns 57 to 66.
  EXPECT_EQ(files.plain_bulletin[4], std::string(56, ' ') + "        77");
  // 42 letters still fit: the score follows on the same line in columns 57 to 66.
  EXPECT_EQ(files.plain_bulletin[5],
            std::string(10, ' ') + " 2. " + std::string(42, 'y') + "         5");
  // The colour bulletin's cursor step never goes below zero.
  EXPECT_TRUE(files.colour_bulletin[3].ends_with(name + "\x1b[1;31;40m\x1b[0C        77"));
}

TEST(TopTenBulletins, ColourFileNameIsMarkedWithG) {
  // The mark goes before the first dot of the file name, and dots in folder names don't count. An
  // eight-letter base keeps its length by giving up its last letter, so "ABCDEFGH" becomes
  // "ABCDEFGG". A longer base is cut to eight when there is no extension, as "LONGERNAME" shows,
  // but "NINECHARS.TXT" just gains the letter. Where the marked name would equal the plain one,
  // the extension changes instead.
  const std::pair<std::string, std::string> cases[] = {
      {"RACELOT.BLT", "RACELOTG.BLT"},
      {"BULLETIN.BLT", "BULLETIG.BLT"},
      {"ABCDEFGH.BLT", "ABCDEFGG.BLT"},
      {"BLT12", "BLT12G"},
      {"BULLETIN", "BULLETIG"},
      {"LONGERNAME", "LONGERNG"},
      {"A.B.C", "AG.B.C"},
      {"NINECHARS.TXT", "NINECHARSG.TXT"},
      {"C:\\BBS\\BLT\\SCORES.TXT", "C:\\BBS\\BLT\\SCORESG.TXT"},
      {"C:\\BBS.DIR\\BLT", "C:\\BBS.DIR\\BLTG"},
      {"/srv/bbs/blt/scores.txt", "/srv/bbs/blt/scoresG.txt"},
      // The mark would give the plain bulletin's own name: the colour one must not overwrite it.
      {"BULLETIG.BLT", "BULLETIG.ANS"},
      {"bulletig.blt", "bulletig.ANS"},
      {"C:08,BIG", "C:08,BIG.ANS"},
      {"SCORESXG.ANS", "SCORESXG.ANSG"},
  };
  for (const auto& [plain, colour] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(door::ColourBulletinPath(plain), colour);
  }
}

} // namespace
