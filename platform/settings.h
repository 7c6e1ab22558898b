// The door's own settings: every RACELOT_* environment variable in one table (its kind, its
// default, the words it takes, a line of help), read through one function. The usage text is
// made from the table, and a test holds the sysop's guide and the manual page to it. A new
// setting is one row of the table in settings.cpp.
#pragma once

#include "platform/environment.h"

#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class SettingKind {
  // On or off. The one rule of every switch: on, yes or 1 is on; off, no or 0 is off; in any
  // letter case; anything else (unset included) is the default.
  kSwitch,
  // One of its words, in any letter case (off and on as a switch takes them); anything else is the
  // default.
  kChoice,
  // Text taken as it is: a file, a folder, a device.
  kText,
};

struct Setting {
  // RACELOT_PACING; for a family of settings, the start that its members share (RACELOT_DRIVE_).
  std::string_view name;
  // A family's placeholder for the rest of the name (<LETTER>); empty for a single setting.
  std::string_view member;
  SettingKind kind;
  // The value when unset or not understood ("on", "auto"), as the usage text shows it; for text,
  // what the door does without it.
  std::string_view fallback;
  // A choice's words, "|" between them ("auto|cp437|utf8").
  std::string_view words;
  std::string_view help;
};

// Every setting, in the order the usage text lists them.
std::span<const Setting> Settings();

// The one reader of the table's settings: the value as set, empty when unset. `member` completes
// a family's name ("C" for RACELOT_DRIVE_C). A name the table lacks is a fault of the program
// (std::logic_error).
std::string SettingText(const Environment& environment, std::string_view name,
                        std::string_view member = {});
// A switch's state.
bool SettingOn(const Environment& environment, std::string_view name);
// A choice's word, in lower case: `fallback` (the table's when none is given) for a value that is
// none of its words.
std::string SettingWord(const Environment& environment, std::string_view name,
                        std::string_view fallback = {});

} // namespace platform
