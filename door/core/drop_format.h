// One drop-file format as the registry of formats (door/session/drop_files.h) lists it: how a
// drop-file path chooses it, its kind number, its reader and writer, the number its reader puts
// in the error log's line field, and what the door's texts call it. The session record points at
// the entry start-up chose, so that every layer asks the format rather than a list of kinds.
#pragma once

#include <string_view>

namespace door {

struct Door;

// How the end of the drop-file path, upper-cased, is tested for the format's name.
enum class NameTest {
  kEndsWith,     // the path ends in `chosen_by`
  kInLastTwelve, // the path's last 12 characters contain `chosen_by` (DORINFO1.DEF ... DORINFO.DEF)
};

struct DropFormat {
  // What the door's texts call the format: the usage text, the configuration error, the log.
  // `chosen_by` is the text the path is tested for when it is not the name itself.
  std::string_view name = {};
  std::string_view chosen_by = {};
  NameTest test = NameTest::kEndsWith;
  int kind = 0; // the session's DropFileKind once the reader has run
  // Fills the session from the file at session.connection.DropFilePath; checks the file first.
  void (*read)(Door&) = nullptr;
  // Hands the session back in the format at exit; nullptr: the BBS does not read it back.
  void (*write)(Door&) = nullptr;
  // The number that stands in for the line in the error log when the reader's file is missing.
  int error_line = 0;
  // The status line's sysop next-caller and exit-to-DOS marks (the PCBoard formats).
  bool sysop_marks = false;
};

} // namespace door
