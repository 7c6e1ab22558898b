// The league's table that racelot-league keeps for the web page: its text both ways, and the
// door's reading of it, which never lets a bad file break the page.
#include "door/bulletins/web_league_internal.h"

#include "door/testing/test_door.h"
#include "platform/runtime_error.h"
#include "platform/testing/assert_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace {

// Checks the league table's text form in both directions, then the door's reading of it from a
// real folder. The first test writes a table and parses it back, the second feeds the parser
// damaged texts and compares whole messages, and the third plants files in a TestDoor's folder and
// looks at the result and the log notes. The valid text kGood serves as the base for damaged
// variants and as the file that must read well.
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

constexpr std::string_view kGood = "RACELOT LEAGUE TABLE 1\n"
                                   "name\tDixie\n"
                                   "made\t2026-12-21T13:50:00\n"
                                   "entry\t9000\tSam Lee\tNight Owl\n";

TEST(WebLeagueText, RoundTripsTheTableAsTheDoorShowsIt) {
  // The scores include both ends of the 32-bit range, and the texts hold quotes, commas and bytes
  // above 0x7f, which must pass unchanged because only TAB and LF part the format.
  door::WebLeague table{.name = "Dixie, \"West\"",
                        .entries = {{kMost, "Ren\x82 O'Neil, Jr.", "Night Owl \xb0\xb1\xb2"},
                                    {-5, "Tab\there", "CR\rLF\nBBS"},
                                    {kLeast, "", ""},
                                    {0, "NO NAME", {}}},
                        .made = {2026, 1, 2, 3, 4, 5}};
  const std::string text = door::WebLeagueText(table);
  EXPECT_TRUE(text.starts_with("RACELOT LEAGUE TABLE 1\nname\tDixie, \"West\"\n"
                               "made\t2026-01-02T03:04:05\n"))
      << text;

  door::WebLeague shown = table;
  shown.entries[1] = {-5, "Tab here", "CR LF BBS"}; // control characters written as blanks
  EXPECT_EQ(door::ParseWebLeague(text), shown);

  // Grows four entries to twelve. Without the writer's limit the parser would throw at the
  // eleventh entry instead of returning ten.
  table.entries.resize(12, {7, "Extra", "Far"});
  EXPECT_EQ(door::ParseWebLeague(door::WebLeagueText(table)).entries.size(), 10u)
      << "no more than the reader takes";
}

TEST(WebLeagueText, AnythingButSuchATableIsRefusedNamingTheLine) {
  const std::string good(kGood);
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"", "line 1: cut short"},
      {"<html>\n", "line 1: not a league table"},
      {"RACELOT LEAGUE TABLE 2\nname\t\nmade\t2026-12-21T13:50:00\n",
       "line 1: a version this door does not know"},
      {"RACELOT LEAGUE TABLE 1\nname\tDixie\n", "line 3: cut short"},
      {good.substr(0, good.size() - 1), "line 4: cut short"},
      {"RACELOT LEAGUE TABLE 1\nmade\t2026-12-21T13:50:00\nname\tDixie\n",
       "line 2: a line out of place"},
      {"RACELOT LEAGUE TABLE 1\nname\tDixie\nmade\t2026-13-21T13:50:00\n", "line 3: not a time"},
      {"RACELOT LEAGUE TABLE 1\nname\tDixie\nmade\t2026-12-21 13:50\n", "line 3: not a time"},
      {good + "entry\t2147483648\tBig\tBBS\n", "line 5: not a score"},
      {good + "entry\t12x\tOdd\tBBS\n", "line 5: not a score"},
      {good + "entry\t1\tShort\n", "line 5: a line out of place"},
      {good + "entry\t1\tBell\x07\tBBS\n", "line 5: a control character in a name"},
      {good + "\n", "line 5: a line out of place"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      door::ParseWebLeague(c.text);
      ADD_FAILURE() << "read as a table";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.code(), platform::error_code::kInputPastEnd);
      // The whole message is compared, so a right reason with a wrong line number fails too.
      EXPECT_EQ(std::string(e.what()), "LEAGUE/WEBTABLE.DAT " + c.why);
    }
  }

  std::string eleven = good;
  // The good text already has one entry, so ten more make eleven, one over the limit.
  for (int i = 0; i < 10; ++i) {
    eleven += "entry\t1\tMore\tBBS\n";
  }
  EXPECT_THROW(door::ParseWebLeague(eleven), platform::RuntimeError);
}

TEST(ReadWebLeague, AMissingOrBadFileGivesNoTableAndOneNote) {
  door::testing::TestDoor t;
  std::filesystem::create_directory(t.dir.path() / "LEAGUE");
  // The cases run in order on one folder, each starting from what the last one left: nothing, a
  // table of another version, then 70000 bytes, which is over the limit of 64 * 1024 = 65536.
  const struct {
    std::function<void()> plant;
    std::string note;
  } cases[] = {
      {[] {}, "LEAGUE/WEBTABLE.DAT is not there yet (racelot-league receive writes it)"},
      {[&] { t.dir.Write("LEAGUE/WEBTABLE.DAT", "RACELOT LEAGUE TABLE 9\n"); },
       "LEAGUE/WEBTABLE.DAT line 1: a version this door does not know"},
      {[&] { t.dir.Write("LEAGUE/WEBTABLE.DAT", std::string(70000, 'x')); },
       "LEAGUE/WEBTABLE.DAT is 70000 bytes long, not a league table"},
      {[&] {
         // mkfifo fails on a path that exists, so the oversized file has to go first.
         std::filesystem::remove(t.dir.path() / "LEAGUE/WEBTABLE.DAT");
         ASSERT_EQ(::mkfifo((t.dir.path() / "LEAGUE/WEBTABLE.DAT").c_str(), 0600), 0);
       },
       "a FIFO where a file belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    c.plant();
    t.session.visit.LogNotes.clear();
    EXPECT_EQ(door::ReadWebLeague(t.door), std::nullopt);
    // The second call fails in the same way and must add no second note; the size check below
    // relies on both calls.
    EXPECT_EQ(door::ReadWebLeague(t.door), std::nullopt);
    ASSERT_EQ(t.session.visit.LogNotes.size(), 1u);
    EXPECT_TRUE(t.session.visit.LogNotes[0].starts_with("web page without the league's table: "));
    EXPECT_NE(t.session.visit.LogNotes[0].find(c.note), std::string::npos)
        << t.session.visit.LogNotes[0];
  }

  // The last case left a FIFO at this path; it is removed so that an ordinary file can take its
  // place.
  std::filesystem::remove(t.dir.path() / "LEAGUE/WEBTABLE.DAT");
  t.dir.Write("LEAGUE/WEBTABLE.DAT", std::string(kGood));
  t.session.visit.LogNotes.clear();
  const std::optional<door::WebLeague> table = door::ReadWebLeague(t.door);
  ASSERT_HAS_VALUE(table);
  EXPECT_EQ(table->entries, (std::vector<door::WebEntry>{{9000, "Sam Lee", "Night Owl"}}));
  EXPECT_TRUE(t.session.visit.LogNotes.empty());
}

} // namespace
