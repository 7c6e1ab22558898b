// The web site's page and data: names that would break a page, the league's table, and the door
// writing both files beside its bulletins.
#include "door/bulletins/web_page_internal.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A plain substring search: a passing check shows that the part occurs somewhere, not where or how
// often.
bool Has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Entries stand from best score to worst, and rank follows position: the 900 in second place is
// expected as rank 2. Names are CP437, so \x82 is é. The league stays empty until a test fills it.
door::WebStandings Standings() {
  return {.title = "RACELOT Top Ten Scores",
          .board = "Tom & Jerry's <BBS>",
          .made = {2026, 12, 21, 14, 5, 9},
          .entries = {{1500, "<script>alert(1)</script>", {}},
                      {900, "Ren\x82 \"Ace\" O'Neil", {}},
                      {0, "NO NAME", {}}},
          .league = {}};
}

TEST(WebPage, NamesThatWouldBreakThePageAreEscapedAndReadable) {
  door::WebStandings standings = Standings();
  // In CP437 the first three bytes are the box corner, line and corner ╔═╗. The blank after \xbb
  // also ends the hex escape, which would otherwise swallow a following hex digit.
  standings.entries.push_back({-5, "\xc9\xcd\xbb Box\x1b[2J & \\slash", {}});
  const std::string page = door::RenderWebPage(standings);
  // Expected texts are UTF-8, though the names went in as CP437. The visible time stops at the
  // minute, while the datetime attribute keeps the seconds: 14:05:09 shows as 14:05.
  const struct {
    std::string_view part;
  } expected[] = {
      {"<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td><td class=\"score\">1500"},
      {"<td class=\"name\">René &quot;Ace&quot; O&#39;Neil</td>"},
      {"<td class=\"name\">NO NAME</td><td class=\"score\">0</td>"},
      {"<td class=\"name\">╔═╗ Box [2J &amp; \\slash</td><td class=\"score\">-5</td>"},
      {"<title>RACELOT Top Ten Scores – Tom &amp; Jerry&#39;s &lt;BBS&gt;</title>"},
      {"<h2>Tom &amp; Jerry&#39;s &lt;BBS&gt;</h2>"},
      {"<time datetime=\"2026-12-21T14:05:09\">12-21-2026 at 14:05</time>"},
  };
  for (const auto& e : expected) {
    EXPECT_TRUE(Has(page, e.part)) << e.part;
  }
  EXPECT_FALSE(Has(page, "<script>"));
  // Only the escape byte is dropped; the printable "[2J" after it stays in the name.
  EXPECT_FALSE(Has(page, "\x1b"));
  EXPECT_FALSE(Has(page, "<script") || Has(page, " src=") || Has(page, "url("))
      << "nothing from outside the page";
  EXPECT_FALSE(Has(page, "id=\"league\"")) << "no league configured";

  const std::string json = door::RenderWebJson(standings);
  EXPECT_TRUE(Has(json, "\"version\": 1"));
  EXPECT_TRUE(Has(json, "\"board\": \"Tom & Jerry's <BBS>\""));
  // JSON needs the quote and the backslash escaped, but &, < and > stay as they are, unlike in the
  // page.
  EXPECT_TRUE(Has(json, "{\"rank\": 2, \"score\": 900, \"name\": \"René \\\"Ace\\\" O'Neil\"}"));
  EXPECT_TRUE(Has(json, "\"name\": \"╔═╗ Box [2J & \\\\slash\"}"));
  EXPECT_TRUE(Has(json, "\"league\": null"));
}

TEST(WebPage, TheLeaguesTableNamesEachPlayersBoard) {
  door::WebStandings standings = Standings();
  // League entries fill the third field, the player's board, which the door's own entries leave
  // empty.
  standings.league =
      door::WebLeague{"Dixie",
                      {{9000, "Sam Lee", "Night Owl"}, {800, "Jo Ray", "Tom & Jerry's <BBS>"}},
                      {2026, 12, 21, 13, 50, 0}};
  const std::string page = door::RenderWebPage(standings);
  // The league carries its own time, 13:50, apart from the 14:05 of the standings around it.
  EXPECT_TRUE(Has(page, "<section id=\"league\"><h2>Dixie</h2><p class=\"made\">As of "
                        "<time datetime=\"2026-12-21T13:50:00\">12-21-2026 at 13:50</time></p>"));
  EXPECT_TRUE(Has(page, "<td class=\"name\">Sam Lee</td><td class=\"from\">Night Owl</td>"
                        "<td class=\"score\">9000</td>"));
  EXPECT_TRUE(Has(page, "<td class=\"from\">Tom &amp; Jerry&#39;s &lt;BBS&gt;</td>"));
  const std::string json = door::RenderWebJson(standings);
  // The comma closing this text is there because a second entry follows; the match also pins line
  // breaks and indentation.
  EXPECT_TRUE(Has(json, "\"league\": {\n    \"name\": \"Dixie\",\n"
                        "    \"generated\": \"2026-12-21T13:50:00\",\n    \"scores\": [\n"
                        "      {\"rank\": 1, \"score\": 9000, \"name\": \"Sam Lee\", "
                        "\"board\": \"Night Owl\"},"));
}

// GoogleTest builds a new fixture for each test, so no environment value, score or log note
// carries over from one to the next.
struct DoorWebPage : ::testing::Test {
  door::testing::TestDoor t;
  DoorWebPage() {
    t.session.names.GameTitle = "RACELOT";
    t.session.names.GameFileName = "RACELOT";
    t.session.names.BbsName = "The Paddock";
    t.session.drop.UserName = "JO RAY";
  }
};

TEST_F(DoorWebPage, WrittenWithTheBulletinsWhenTheSysopNamesAFolder) {
  door::TopTenUpdate(t.door, 500);
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "racelot.html")) << "off when unset";

  std::filesystem::create_directories(t.dir.path() / "www");
  // Set between two updates of one session, so the variable has to be looked up at the update, not
  // remembered from the first call.
  t.environment.values["RACELOT_WEB_DIR"] = (t.dir.path() / "www").string();
  door::TopTenUpdate(t.door, 700);
  const std::string page = t.dir.Read("www/racelot.html");
  EXPECT_TRUE(Has(page, "<h2>The Paddock</h2>"));
  // 700 beats the 500 of the first update and so takes rank 1; the drop file's JO RAY is shown as
  // Jo Ray.
  EXPECT_TRUE(Has(page, "<td class=\"rank\">1.</td><td class=\"name\">Jo Ray</td>"
                        "<td class=\"score\">700</td>"));
  EXPECT_TRUE(Has(page, "01-28-1994 at 14:05"));
  EXPECT_TRUE(Has(t.dir.Read("www/racelot.json"), "\"board\": \"The Paddock\""));
  EXPECT_TRUE(t.session.visit.LogNotes.empty());
}

TEST_F(DoorWebPage, AFolderThatCannotBeWrittenCostsTheVisitOnlyALogNote) {
  t.environment.values["RACELOT_WEB_DIR"] = (t.dir.path() / "missing").string();
  door::TopTenUpdate(t.door, 700);
  door::TopTenUpdate(t.door, 800);
  // The plain bulletin must still take the second score although the web folder failed both times.
  EXPECT_TRUE(Has(t.dir.Read("RACELOT.BUL"), " 800 ,Jo Ray"));
  // An ASSERT, because the checks below index the first note and must not run on an empty list.
  ASSERT_EQ(t.session.visit.LogNotes.size(), 1u) << "one note however often it fails";
  EXPECT_TRUE(Has(t.session.visit.LogNotes[0], "web page not written to "));
  EXPECT_TRUE(Has(t.session.visit.LogNotes[0], "missing: No such file or directory (error 76)"))
      << t.session.visit.LogNotes[0];
}

} // namespace
