// Text helpers shared by the sysop's tools: the tools read and print UTF-8 on the sysop's
// terminal, while the door's files hold code page 437 bytes; tables are printed in columns of
// screen characters (one CP437 byte is one column).
#pragma once

#include "platform/text/ascii.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The CP437 bytes of a UTF-8 text, or nothing when the text holds a character that code page
// 437 lacks or is not valid UTF-8.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

// Leading and trailing blanks removed: in what the sysop types and in the text source a tab is
// a blank too.
inline std::string Trim(std::string_view text) {
  return ascii::Trim(text, ascii::kSpaceAndTab);
}

// The arguments of racelot-stable and racelot-admin, in any order around the command word:
// -h/--help, --version and -d/--dir DIR (or --dir=DIR) anywhere, "--" ending the options;
// every other word (the command, its arguments and its own flags, such as --force) in order.
struct ToolArguments {
  bool help = false;
  bool version = false;
  std::optional<std::string> dir;
  std::vector<std::string> words;
  std::string error; // an unknown option or a -d without its folder; empty when none
};
// `command_flags` are the options that belong to commands and stay among the words.
ToolArguments ParseToolArguments(const std::vector<std::string>& args,
                                 const std::vector<std::string_view>& command_flags);

// The tools' version line: "racelot-stable 1.0".
std::string VersionLine(std::string_view tool);

// A table of CP437 cells printed as UTF-8: a header row, a rule, then the rows; each column as
// wide as its widest cell. Columns listed in `right_aligned` (from 0) align right.
std::string RenderTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<std::size_t>& right_aligned = {});

} // namespace tools
