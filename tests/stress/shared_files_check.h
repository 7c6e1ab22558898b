// What the stress drivers check in a door folder after their nodes are done: the files read
// whole, the scoreboard's three files in step, and no temporary file left behind.
#pragma once

#include "door/bulletins/top_ten.h"
#include "platform/runtime_error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace stress {

// A new folder for one run, named PREFIX.XXXXXX: under TMPDIR when it is set; else on the memory
// file system /dev/shm where there is one (the scoreboard's files are flushed on every update,
// and on a disk those flushes, not the locking, would set the pace); else in /tmp. Empty when
// none can be made.
inline std::filesystem::path NewRunFolder(const std::string& prefix) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::filesystem::path base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  std::error_code no_shm;
  if ((tmpdir == nullptr || *tmpdir == '\0') && std::filesystem::is_directory("/dev/shm", no_shm)) {
    base = "/dev/shm";
  }
  std::string pattern = (base / (prefix + ".XXXXXX")).string();
  return ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                              : std::filesystem::path();
}

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The lines of a text file written with CR LF; a last line without it is marked, so that it never
// equals a line as written.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + " <no CR LF at the end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// RACELOT.BUL as read: its lines and what they parse to.
struct Scoreboard {
  std::vector<std::string> score_lines;
  std::string bulletin_path;
  door::TopTen entries;
};

// Reads RACELOT.BUL from `dir`; nothing, with the fault added, when it does not parse.
inline std::optional<Scoreboard> ReadScoreboard(const std::filesystem::path& dir,
                                                std::vector<std::string>& faults) {
  Scoreboard board;
  board.score_lines = CrLfLines(ReadWhole(dir / "RACELOT.BUL"));
  try {
    door::ParseScoreFile(board.score_lines, board.bulletin_path, board.entries);
  } catch (const platform::RuntimeError& e) {
    faults.push_back(std::string("RACELOT.BUL does not parse: ") + e.what());
    return std::nullopt;
  }
  return board;
}

// The score file's written form and both bulletins, rendered again from the entries read: all
// three must come from one update (the "Last updated" line aside). One text for each fault.
inline std::vector<std::string> ScoreboardOutOfStep(const std::filesystem::path& dir,
                                                    const std::vector<std::string>& score_lines,
                                                    const std::string& bulletin_path,
                                                    const door::TopTen& entries) {
  std::vector<std::string> faults;
  const door::TopTenFiles rendered =
      door::RenderTopTen("RACELOT", {2026, 1, 1, 10, 0, 0}, bulletin_path, entries);
  if (score_lines != rendered.score_file) {
    faults.push_back("RACELOT.BUL is not in its written form");
  }
  const struct {
    std::string file;
    const std::vector<std::string>& expected;
  } bulletins[] = {{bulletin_path, rendered.plain_bulletin},
                   {door::ColourBulletinPath(bulletin_path), rendered.colour_bulletin}};
  for (const auto& bulletin : bulletins) {
    std::vector<std::string> lines = CrLfLines(ReadWhole(dir / bulletin.file));
    if (lines.size() != bulletin.expected.size()) {
      faults.push_back(bulletin.file + ": " + std::to_string(lines.size()) + " lines");
      continue;
    }
    if (lines[1].find("Last updated on ") == std::string::npos) {
      faults.push_back(bulletin.file + ": no \"Last updated\" line");
    }
    lines[1] = bulletin.expected[1];
    if (lines != bulletin.expected) {
      faults.push_back(bulletin.file + " does not match the score file");
    }
  }
  return faults;
}

// Files replaced by rename leave nothing behind; only the lock companions stay.
inline std::vector<std::string> TemporaryFilesLeft(const std::filesystem::path& dir) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && !name.ends_with(".lock")) {
      left.push_back(name);
    }
  }
  return left;
}

} // namespace stress
