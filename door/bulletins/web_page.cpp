// The standings page and its JSON for the board's web site.
#include "door/bulletins/web_page.h"
#include "door/bulletins/web_page_internal.h"

#include "door/bulletins/shown_name.h"
#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"
#include "platform/settings.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <cstdio>

namespace door {

namespace {

// The ANSI bulletin's colours as the PC draws them: bright white title, bright green date line,
// bright yellow rules, bright red rank 1, bright cyan for the others, all on black.
constexpr std::string_view kStyle =
    "html{background:#000}"
    "body{margin:0 auto;max-width:46rem;padding:1rem .75rem 2rem;background:#000;color:#aaa;"
    "font:1rem/1.45 \"DejaVu Sans Mono\",Menlo,Consolas,\"Liberation Mono\",\"Courier New\","
    "monospace;-webkit-text-size-adjust:100%}"
    "h1{margin:0;color:#fff;font-size:1.35rem;text-align:center}"
    ".made{margin:.3rem 0 0;color:#5f5;text-align:center}"
    "section .made{margin:0 0 .5rem}"
    "h2{margin:1.6rem 0 .4rem;color:#fff;font-size:1.1rem;font-weight:normal;text-align:center}"
    "table{width:100%;border-collapse:collapse;border-top:4px double #ff5;"
    "border-bottom:4px double #ff5;color:#5ff}"
    "th{color:#ff5;font-weight:normal;text-align:left;padding:.3rem .5rem;"
    "border-bottom:1px solid #550}"
    "td{padding:.25rem .5rem;vertical-align:top}"
    "tbody tr:first-child td{color:#f55}"
    ".rank,.score{text-align:right;white-space:nowrap}"
    ".rank{width:3ch}"
    ".name,.from{overflow-wrap:anywhere}"
    ".from{color:#aaa}"
    "tbody tr:first-child td.from{color:#f55}"
    "@media (max-width:30rem){body{font-size:.9rem;padding:.75rem .4rem 1.5rem}"
    "td,th{padding:.25rem .3rem}h1{font-size:1.15rem}}";

// Text of the door's files (CP437) for the page and the JSON: shown as other callers see it, in
// UTF-8.
std::string Utf8(std::string_view cp437_text) {
  // ShownName comes first because it works on the door's CP437 text, before one character can
  // become several UTF-8 bytes. Escaping is left to Html and Json, which take the result.
  return cp437::ToUtf8(ShownName(cp437_text));
}

// Escapes byte by byte, which suits UTF-8 because the bytes of its longer characters are all 0x80
// or above and match no case here. Apply it once to each text: a second pass would turn "&lt;"
// into "&amp;lt;".
std::string Html(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// Returns the text with its surrounding quotes, so callers add none.
std::string Json(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // escaped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// "12-21-2026 at 14:05", as the bulletins' "Last updated" line has it.
std::string ShownTime(const platform::LocalTime& t) {
  return ascii::TwoDigits(t.month) + "-" + ascii::TwoDigits(t.day) + "-" + std::to_string(t.year) +
         " at " + ascii::TwoDigits(t.hour) + ":" + ascii::TwoDigits(t.minute);
}

std::string TimeElement(const platform::LocalTime& t) {
  // Needs no Html call, since both forms of the time are built from numbers and fixed punctuation.
  // The datetime attribute keeps the seconds that the visible text drops.
  return "<time datetime=\"" + IsoTime(t) + "\">" + ShownTime(t) + "</time>";
}

// The league's table carries the time of the standings it came with, which may be older than
// the page.
void AppendTable(std::string& page, std::string_view id, std::string_view heading,
                 const std::vector<WebEntry>& entries, const platform::LocalTime* made) {
  // The pointer does two jobs: null means the board's own table, anything else the league's, with
  // its time line and a Board column. Head and rows both test with_boards, so their column counts
  // agree.
  const bool with_boards = made != nullptr;
  page += "<section id=\"";
  // Goes in unescaped, so pass only plain literals; the heading is escaped here but must already
  // be UTF-8.
  page += id;
  page += "\"><h2>";
  page += Html(heading);
  page += "</h2>";
  if (made != nullptr) {
    page += "<p class=\"made\">As of " + TimeElement(*made) + "</p>";
  }
  page += "<table><thead><tr><th class=\"rank\">#</th><th>Name</th>";
  if (with_boards) {
    page += "<th>Board</th>";
  }
  page += "<th class=\"score\">Score</th></tr></thead><tbody>\n";
  int rank = 0;
  for (const WebEntry& entry : entries) {
    // Rank is the position in the list, counted from 1, so equal scores still get different
    // numbers and the caller's order decides them.
    page += "<tr><td class=\"rank\">" + std::to_string(++rank) + ".</td><td class=\"name\">" +
            Html(Utf8(entry.name)) + "</td>";
    if (with_boards) {
      page += "<td class=\"from\">" + Html(Utf8(entry.board)) + "</td>";
    }
    page += "<td class=\"score\">" + std::to_string(entry.score) + "</td></tr>\n";
  }
  page += "</tbody></table></section>\n";
}

// Appends one JSON array to the text. The indent is that of the rows and must be at least two
// characters when there are entries, because the closing bracket stands two to the left: rows at
// four spaces close at two.
void AppendJsonEntries(std::string& json, const std::vector<WebEntry>& entries, bool with_boards,
                       std::string_view indent) {
  json += "[";
  int rank = 0;
  for (const WebEntry& entry : entries) {
    // Rank still counts the rows already written, so 0 marks the first. Putting the comma before
    // each later row leaves none after the last, which JSON does not allow.
    json += rank == 0 ? "\n" : ",\n";
    json += indent;
    json += "{\"rank\": " + std::to_string(++rank) + ", \"score\": " + std::to_string(entry.score) +
            ", \"name\": " + Json(Utf8(entry.name));
    if (with_boards) {
      json += ", \"board\": " + Json(Utf8(entry.board));
    }
    json += "}";
  }
  // An empty list closes on the same line as "[]".
  json += entries.empty() ? "]" : "\n" + std::string(indent.substr(2)) + "]";
}

// What the system said, without the name of the temporary file it was said of: one note in the
// visit's log however often the folder fails.
std::string Reason(const platform::RuntimeError& error) {
  const std::string_view what = error.what();
  // Searches from the end, so only the part after the last ": " is kept: "a: b: c" gives "c",
  // followed by the error number. A message without ": " is kept whole.
  const auto colon = what.rfind(": ");
  return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2)) + " (error " +
         std::to_string(error.code()) + ")";
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Adds a slash only where none stands: "web" and "web/" both give "web/racelot.html". An empty
  // folder gives the bare name, not a path from the root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') {
    path += '/';
  }
  return path + std::string(name);
}

// Each file is made again from the score file at every change: a power cut may set it back or
// empty it, but no flush to the disk holds up the caller.
std::vector<std::unique_ptr<platform::Replacement>> PrepareWebFiles(platform::FileSystem& files,
                                                                    std::string_view folder,
                                                                    const WebStandings& standings) {
  std::vector<std::unique_ptr<platform::Replacement>> prepared;
  // The data file is prepared first and the page second, and the callers commit in that order. If
  // either step throws, the caller gets no list at all, so nothing from this call is committed.
  prepared.push_back(
      files.PrepareReplaceUnflushed(InFolder(folder, kWebDataFile), RenderWebJson(standings)));
  prepared.push_back(
      files.PrepareReplaceUnflushed(InFolder(folder, kWebPageFile), RenderWebPage(standings)));
  return prepared;
}

} // namespace

// Builds the whole page in memory. Texts go through Utf8 and then Html exactly once: title and
// headings are converted here and escaped where they are inserted, while AppendTable does both for
// the entries.
std::string RenderWebPage(const WebStandings& standings) {
  const std::string title = Utf8(standings.title);
  const std::string board = Utf8(standings.board);
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<title>" +
                     Html(board.empty() ? title : title + " \xE2\x80\x93 " + board) +
                     "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n" +
                     "<header><h1>" + Html(title) + "</h1>\n<p class=\"made\">Last updated on " +
                     TimeElement(standings.made) + "</p></header>\n<main>\n";
  // The null time marks this as the board's own table, without a Board column; its time is already
  // in the page header.
  AppendTable(page, "board", board.empty() ? "This board" : board, standings.entries, nullptr);
  if (standings.league) {
    const std::string league = Utf8(standings.league->name);
    AppendTable(page, "league", league.empty() ? "The league" : league, standings.league->entries,
                &standings.league->made);
  }
  page += "</main>\n</body>\n</html>\n";
  return page;
}

std::string RenderWebJson(const WebStandings& standings) {
  std::string json = "{\n  \"version\": " + std::to_string(kWebFormatVersion) +
                     ",\n  \"title\": " + Json(Utf8(standings.title)) +
                     ",\n  \"board\": " + Json(Utf8(standings.board)) +
                     ",\n  \"generated\": " + Json(IsoTime(standings.made)) + ",\n  \"scores\": ";
  AppendJsonEntries(json, standings.entries, false, "    ");
  json += ",\n  \"league\": ";
  if (standings.league) {
    json += "{\n    \"name\": " + Json(Utf8(standings.league->name)) +
            ",\n    \"generated\": " + Json(IsoTime(standings.league->made)) +
            ",\n    \"scores\": ";
    AppendJsonEntries(json, standings.league->entries, true, "      ");
    json += "\n  }";
  } else {
    // The key is written even without a league, so a reader can tell null from a league whose
    // scores are an empty list.
    json += "null";
  }
  json += "\n}\n";
  return json;
}

void WriteWebStandings(platform::FileSystem& files, std::string_view folder,
                       const WebStandings& standings) {
  // Both files are prepared before the loop commits the first, so an error in preparing leaves
  // both places untouched. The swap is per file, not for the pair: an error at the second commit
  // comes after the first file is in place.
  for (const auto& file : PrepareWebFiles(files, folder, standings)) {
    file->Commit();
  }
}

WebStandings StandingsOf(Door& door, const TopTen& entries, std::optional<WebLeague> league) {
  // The clock is read once, so the page and the JSON made from these standings carry the same
  // time.
  WebStandings standings{.title = door.session.names.GameTitle + " Top Ten Scores",
                         .board = door.session.names.BbsName,
                         .made = door.clock.Now(),
                         .entries = {},
                         .league = std::move(league)};
  for (const TopTenEntry& entry : entries) {
    // The board field stays empty because neither output shows it for the board's own entries.
    standings.entries.push_back({entry.score, entry.name, {}});
  }
  return standings;
}

std::vector<std::unique_ptr<platform::Replacement>>
PrepareWebStandings(Door& door, const WebStandings& standings, std::string& failure) {
  std::vector<std::unique_ptr<platform::Replacement>> prepared;
  const std::string folder = platform::SettingText(door.environment, kWebDirSetting);
  // An unset folder turns the web files off: the list is empty and the failure text is left alone,
  // so the caller has nothing to log.
  if (folder.empty()) {
    return prepared;
  }
  try {
    // Nothing is put in place yet. The caller holds the list and hands it to CommitWebStandings;
    // an empty list makes that call do nothing.
    prepared = PrepareWebFiles(door.files, folder, standings);
  } catch (const platform::RuntimeError& e) {
    prepared.clear();
    // The folder is named here because Reason cuts the path off the system's message.
    failure = "web page not written to " + folder + ": " + Reason(e);
  }
  return prepared;
}

void CommitWebStandings(std::vector<std::unique_ptr<platform::Replacement>>& prepared,
                        std::string& failure) {
  try {
    // Stops at the first file that fails: those before it are in place, those after it are not
    // committed.
    for (const auto& file : prepared) {
      file->Commit();
    }
  } catch (const platform::RuntimeError& e) {
    failure = "web page not put in place: " + Reason(e);
  }
}

} // namespace door
