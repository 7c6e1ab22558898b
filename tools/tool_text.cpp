// The sysop's tools' text helpers: UTF-8 and code page 437, and columns of screen characters.
#include "tools/tool_text.h"

#include "platform/runtime_error.h"
#include "platform/screen/cp437.h"
#include "racelot_version.h"

#include <algorithm>

namespace tools {

// Turns a tool's arguments into one run with an exit code, and lays out code page 437 cells as
// UTF-8 tables. ParseToolArguments records a bad option in its result instead of throwing, so
// RunTool can decide what comes first: help, version, a usage error or the command. Fail throws a
// ToolFailure that RunTool catches, so a command can end its run from any depth. RenderTable keeps
// no state and measures every row before it prints the header.
ToolArguments ParseToolArguments(const std::vector<std::string>& args,
                                 const std::vector<std::string_view>& command_flags) {
  ToolArguments parsed;
  bool options_ended = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // A lone "-" is too short to be an option, and after "--" even "--help" is a plain word.
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-' &&
                        !(arg[1] >= '0' && arg[1] <= '9'); // -1: a number, not an option
    // Tested before the built-in options, so a command's own flag wins over one spelled the same.
    if (!option ||
        std::find(command_flags.begin(), command_flags.end(), arg) != command_flags.end()) {
      parsed.words.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "-d" || arg == "--dir") {
      if (at + 1 >= args.size()) {
        parsed.error = arg + " needs the door directory after it";
      } else {
        // Steps past the folder so that the loop doesn't read it again as a word.
        parsed.dir = args[++at];
      }
    } else if (arg.starts_with("--dir=")) {
      parsed.dir = arg.substr(6);
    } else if (parsed.error.empty()) {
      parsed.error = "unknown option " + arg;
    }
  }
  return parsed;
}

std::string VersionLine(std::string_view tool) {
  return std::string(tool) + " " RACELOT_VERSION "\n";
}

void Fail(std::string message, int exit_code) {
  throw ToolFailure{std::move(message), exit_code};
}

int RunTool(std::string_view tool, std::string_view usage, const std::vector<std::string>& args,
            const std::vector<std::string_view>& command_flags, std::ostream& out,
            std::ostream& err, const std::function<int(const ToolArguments&)>& command) {
  try {
    const ToolArguments parsed = ParseToolArguments(args, command_flags);
    if (parsed.help) {
      out << usage;
      return 0;
    }
    if (parsed.version) {
      out << VersionLine(tool);
      return 0;
    }
    // Comes after help and version, so "--help --bogus" prints the usage and returns 0.
    if (!parsed.error.empty()) {
      Fail(parsed.error + "\n" + std::string(usage), 2);
    }
    if (parsed.words.empty()) {
      Fail(std::string(usage), 2);
    }
    return command(parsed);
  } catch (const ToolFailure& failure) {
    err << tool << ": " << failure.message << (failure.message.ends_with('\n') ? "" : "\n");
    return failure.exit_code;
  } catch (const platform::RuntimeError& error) {
    err << tool << ": " << platform::InPlainWords(error.what()) << "\n";
    return 1;
  }
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string bytes;
  if (!cp437::FromUtf8(utf8, bytes)) {
    return std::nullopt;
  }
  return bytes;
}

std::string RenderTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<std::size_t>& right_aligned) {
  std::vector<std::size_t> widths(header.size(), 0);
  auto widen = [&](const std::vector<std::string>& row) {
    // Cells beyond the header's columns are neither measured nor printed.
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  };
  widen(header);
  for (const auto& row : rows) {
    widen(row);
  }
  auto line = [&](const std::vector<std::string>& row) {
    std::string text;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string cell = c < row.size() ? row[c] : std::string();
      // Counted in CP437 bytes before conversion, since "é" is one byte there but two in UTF-8.
      // The subtraction can't wrap, because widen has already seen every row.
      const std::string pad(widths[c] - cell.size(), ' ');
      const bool right =
          std::find(right_aligned.begin(), right_aligned.end(), c) != right_aligned.end();
      if (c > 0) {
        text += "  ";
      }
      text += right ? pad + cp437::ToUtf8(cell) : cp437::ToUtf8(cell) + pad;
    }
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    return text + "\n";
  };
  std::string out = line(header);
  // Goes through line like any row, so widths 3 and 5 give "---  -----", with the same gap as the
  // cells.
  std::vector<std::string> rule;
  for (std::size_t width : widths) {
    rule.emplace_back(width, '-');
  }
  out += line(rule);
  for (const auto& row : rows) {
    out += line(row);
  }
  return out;
}

} // namespace tools
