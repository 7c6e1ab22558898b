// The settings table and its reader.
#include "platform/settings.h"

#include "platform/text/ascii.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace platform {

namespace {

// Looks up settings by name in one fixed table and reads their values from an Environment. The
// public readers each pass Find the kind they expect, then fetch the value through Read; switches
// and choices also go through SwitchWord, which evens out case and the on/off synonyms. A switch
// or choice with an unrecognised value falls back instead of failing, while a wrong name or kind
// in the calling code throws.
constexpr auto kSwitch = SettingKind::kSwitch;
constexpr auto kChoice = SettingKind::kChoice;
constexpr auto kText = SettingKind::kText;

// A switch's fallback must be exactly "on" to count as on, because SettingOn compares it as it
// stands. For text settings the fallback column is only a description: SettingText does not return
// it.
constexpr std::array kSettings = {
    Setting{"RACELOT_DRIVE_", "<LETTER>", kText, "none: a path on the drive is an error", "",
            "the folder that a DOS drive letter stands for in paths"},
    Setting{"RACELOT_COM", "<N>", kText, "/dev/ttyS0 ... /dev/ttyS3 for COM1 to COM4", "",
            "the serial device of COM port <N>"},
    Setting{"RACELOT_PACING", "", kSwitch, "on", "",
            "output to stdio and socket links paced to the caller's connect rate"},
    Setting{"RACELOT_TELNET", "", kChoice, "auto on a socket, off on stdio", "off|on|auto",
            "TELNET on the link: on from the start, auto once the client sends a command"},
    Setting{"RACELOT_CHARSET", "", kChoice, "auto", "auto|cp437|utf8",
            "the caller's character set; auto asks the terminal at start-up"},
    Setting{"RACELOT_SYSOP_SHELL", "", kSwitch, "off", "",
            "F5 may run a shell on the door's own terminal"},
    Setting{"RACELOT_TIME_WARNINGS", "", kSwitch, "on", "",
            "notices of the time left on the caller's row 24"},
    Setting{"RACELOT_SYSOP_DIR", "", kText, "$XDG_RUNTIME_DIR/racelot, else /tmp/racelot-<uid>", "",
            "the folder of the nodes' sysop console sockets"},
    Setting{"RACELOT_SYSLOG_SOCKET", "", kText, "/dev/log", "",
            "for tests: the socket that takes the system log's lines"},
    Setting{"RACELOT_WEB_DIR", "", kText, "no web pages", "",
            "the folder of the web site's standings, racelot.html and racelot.json"},
};

constexpr std::array<std::string_view, 3> kOnWords = {"on", "yes", "1"};
constexpr std::array<std::string_view, 3> kOffWords = {"off", "no", "0"};

bool OneOf(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool AmongWords(std::string_view word, std::string_view words) {
  for (std::size_t start = 0; start <= words.size();) {
    // With no further bar, find gives npos and min turns it into the end of the list. For
    // "off|on|auto" the pieces are 0-3, 4-6 and 7-11; start then becomes 12 and the loop ends.
    const std::size_t bar = std::min(words.find('|', start), words.size());
    if (words.substr(start, bar - start) == word) {
      return true;
    }
    start = bar + 1;
  }
  return false;
}

// The returned reference points into the constant table, so it stays valid. Both throws are logic
// errors because they depend on the caller's code, not on the user's environment.
const Setting& Find(std::string_view name, SettingKind kind) {
  for (const Setting& setting : kSettings) {
    if (setting.name == name) {
      if (setting.kind != kind) {
        throw std::logic_error("the setting " + std::string(name) + " is read as another kind");
      }
      return setting;
    }
  }
  throw std::logic_error("no setting " + std::string(name) + " in the settings table");
}

// Every read of a setting comes here.
std::string Read(const Environment& environment, const Setting& setting, std::string_view member) {
  // The member completes the variable's name: "RACELOT_COM" with "1" reads RACELOT_COM1.
  return environment.Get(std::string(setting.name) + std::string(member));
}

// The value in lower case, with the words of the one switch rule brought to "on" and "off".
std::string SwitchWord(const Environment& environment, const Setting& setting) {
  const std::string value = ascii::Lower(Read(environment, setting, {}));
  if (OneOf(value, kOnWords)) {
    return "on";
  }
  if (OneOf(value, kOffWords)) {
    return "off";
  }
  // Other words pass through in lower case for the caller to judge, such as "auto".
  return value;
}

} // namespace

std::span<const Setting> Settings() {
  return kSettings;
}

std::string SettingText(const Environment& environment, std::string_view name,
                        std::string_view member) {
  return Read(environment, Find(name, SettingKind::kText), member);
}

bool SettingOn(const Environment& environment, std::string_view name) {
  const Setting& setting = Find(name, SettingKind::kSwitch);
  const std::string word = SwitchWord(environment, setting);
  // Anything but on or off, an empty value included, takes the table's fallback.
  return (word == "on" || word == "off" ? word : setting.fallback) == "on";
}

std::string SettingWord(const Environment& environment, std::string_view name,
                        std::string_view fallback) {
  const Setting& setting = Find(name, SettingKind::kChoice);
  const std::string word = SwitchWord(environment, setting);
  // The synonyms count here too: "YES" becomes "on", which RACELOT_TELNET accepts but
  // RACELOT_CHARSET does not.
  if (AmongWords(word, setting.words)) {
    return word;
  }
  // The caller's fallback wins over the table's. RACELOT_TELNET needs one, as its table entry is a
  // phrase and not one of its words.
  return std::string(fallback.empty() ? setting.fallback : fallback);
}

} // namespace platform
