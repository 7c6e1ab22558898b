// Text helpers shared by the sysop's tools: the tools read and print UTF-8 on the sysop's
// terminal, while the door's files hold code page 437 bytes; tables are printed in columns of
// screen characters (one CP437 byte is one column).
#pragma once

#include "platform/text/ascii.h"

#include <functional>
#include <optional>
#include <ostream>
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

// A tool's failure: the message for standard error and the exit code (2: the words were wrong).
struct ToolFailure {
  std::string message;
  int exit_code = 1;
};
[[noreturn]] void Fail(std::string message, int exit_code = 1);

// A tool's run: -h/--help prints `usage` and --version the version line; an unknown option or
// no command word is a usage error (exit code 2, the usage after the reason). Otherwise `command`
// runs with the arguments and gives the exit code. A ToolFailure or a run-time error is printed
// on `err` as "TOOL: message".
int RunTool(std::string_view tool, std::string_view usage, const std::vector<std::string>& args,
            const std::vector<std::string_view>& command_flags, std::ostream& out,
            std::ostream& err, const std::function<int(const ToolArguments&)>& command);

// A table of CP437 cells printed as UTF-8: a header row, a rule, then the rows; each column as
// wide as its widest cell. Columns listed in `right_aligned` (from 0) align right.
std::string RenderTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<std::size_t>& right_aligned = {});

} // namespace tools
