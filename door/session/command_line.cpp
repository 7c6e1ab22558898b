// The door's command tail read into its options. An option is found within a word of the tail
// (words are split at blanks), so that a new one is one more branch in the loop below.
#include "door/session/command_line.h"

#include "platform/text/ascii.h"
#include "platform/text/number_scan.h"

#include <algorithm>

namespace door {

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

} // namespace

int LeadingNumber(std::string_view text) {
  const ascii::ScannedNumber number =
      ascii::ScanNumber(text, {.skip = ascii::kSpaceAndTab, .fraction = false});
  return static_cast<int>(ascii::WholeValue(number, ascii::Fraction::kDropped, -32767, 32767));
}

CommandLine ParseCommandTail(std::string_view command_tail) {
  CommandLine line;
  command_tail.remove_prefix(std::min(command_tail.find_first_not_of(' '), command_tail.size()));
  line.tail = ascii::Upper(command_tail);
  const std::string& tail = line.tail;

  const auto blank = command_tail.find(' ');
  line.first_word =
      std::string(blank == std::string::npos ? command_tail : command_tail.substr(0, blank + 1));
  line.local = Contains(tail, "LOCAL");

  for (std::size_t start = 0; start < tail.size();) {
    const std::size_t end = std::min(tail.find(' ', start), tail.size());
    const std::string_view word = std::string_view(tail).substr(start, end - start);
    start = end + 1;
    if (Contains(word, "/FD")) {
      line.fossil = true;
    }
    if (word.size() > 2 && word.starts_with("/N") && word[2] >= '0' && word[2] <= '9') {
      line.node = LeadingNumber(word.substr(2));
    }
  }

  if (Contains(tail, "/") || Contains(tail, "*")) {
    if (Contains(tail, "%IRQ%")) {
      line.irq_from_environment = true;
    } else {
      const auto slash = tail.find('/');
      line.irq =
          LeadingNumber(slash == std::string::npos ? std::string_view(tail).substr(0, 2)
                                                   : std::string_view(tail).substr(slash + 1, 2));
    }
  }
  return line;
}

} // namespace door
