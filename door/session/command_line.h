// The door's command tail (what the BBS put after the program's name), read once into its
// options. Start-up and the program's own entry both take them from here.
#pragma once

#include <string>
#include <string_view>

namespace door {

struct CommandLine {
  // The tail with the letters a to z upper-cased and leading blanks removed.
  std::string tail;
  // Its first word as written (letter case kept) and the blank after it, if any: the
  // configuration file's name, opened as written first like every path.
  std::string first_word;
  // "LOCAL" anywhere, also inside a file name such as LOCAL.CFG: the sysop's local game on the
  // door's own terminal. It wins over every other option.
  bool local = false;
  // "/FD": the caller's connection is the door's standard input and output.
  bool fossil = false;
  // The serial port's IRQ: the two characters after the first "/" (the first two of the tail
  // when only a "*" is there) as a number; with "%IRQ%" the environment's IRQ setting instead.
  bool irq_from_environment = false;
  int irq = 0;
  // "/N<number>", a word of its own: the node number as BBS programs pass it to a door, for
  // %NODE% in the configuration file's drop-file line; 0 when the tail has none.
  int node = 0;

  // The caller is on the door's standard input and output because the command line says so.
  bool CallerOnStdio() const { return fossil && !local; }
};

CommandLine ParseCommandTail(std::string_view command_tail);

// The lenient number of the configuration file and the command line: blanks and tabs before it
// skipped, the whole number at the start taken, anything after it ignored; 0 when there is none.
// Held within a 16-bit field (the door never needs more).
int LeadingNumber(std::string_view text);

} // namespace door
