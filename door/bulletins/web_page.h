// The standings for the board's web site: racelot.html, one self-contained page (no script, no
// outside fonts or images) in the colours of the ANSI bulletin on black, and racelot.json, the
// same data for other sites and bots. Both are written into the folder that RACELOT_WEB_DIR
// names, whenever the bulletins are written, and each is replaced in one step, so that the web
// server never serves half a file.
//
// The JSON's shape (docs/WEB.md):
//   {"version": 1, "title": "RACELOT Top Ten Scores", "board": "The Paddock BBS",
//    "generated": "2026-12-21T14:05:09",
//    "scores": [{"rank": 1, "score": 1500, "name": "Jo Ray"}, ...],
//    "league": null | {"name": "...", "generated": "2026-12-21T13:50:00",
//                      "scores": [{"rank": 1, "score": 9000, "name": "Sam Lee",
//                                  "board": "Night Owl"}, ...]}}
// Texts are UTF-8; the names are turned from the door's CP437 and shown as other callers see them
// (ShownName).
#pragma once

#include "door/bulletins/top_ten.h"
#include "door/bulletins/web_league.h"
#include "door/terminal/door.h"
#include "platform/clock.h"
#include "platform/files/files.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

inline constexpr std::string_view kWebPageFile = "racelot.html";
inline constexpr std::string_view kWebDataFile = "racelot.json";
inline constexpr std::string_view kWebDirSetting = "RACELOT_WEB_DIR";
inline constexpr int kWebFormatVersion = 1;

// What the page and the JSON show. `title` and `board` are CP437 (the game's title and the BBS's
// name of the configuration file).
struct WebStandings {
  std::string title;
  std::string board;
  platform::LocalTime made;
  std::vector<WebEntry> entries;
  std::optional<WebLeague> league; // only when a league is configured
};

// Writes racelot.html and racelot.json into `folder`, each replaced atomically. A failure is a
// platform::RuntimeError, as for any file.
void WriteWebStandings(platform::FileSystem& files, std::string_view folder,
                       const WebStandings& standings);

// The standings of the door's session: the game's title, the BBS's name of the configuration
// file, the clock's time, the board's entries and the league's table when given (ReadWebLeague).
WebStandings StandingsOf(Door& door, const TopTen& entries, std::optional<WebLeague> league = {});

// The two files written and flushed beside their places in the folder RACELOT_WEB_DIR names, to
// be put in place together with the bulletins (Commit). Empty when the setting is unset, or when
// the folder cannot be written: `failure` then says why, for RACELOT.LOG. Never throws: the web
// page costs the caller nothing.
std::vector<std::unique_ptr<platform::Replacement>>
PrepareWebStandings(Door& door, const WebStandings& standings, std::string& failure);
// Puts prepared files in place; a failure is said in `failure`, never thrown.
void CommitWebStandings(std::vector<std::unique_ptr<platform::Replacement>>& prepared,
                        std::string& failure);

} // namespace door
