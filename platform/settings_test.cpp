// The settings' one reading rule: the switch words in any letter case, a choice's words, the
// defaults for what is unset or not understood, and a family's members.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

// Runs chosen environment values through SettingOn, SettingWord and SettingText, and checks what
// comes back against the door's real table. Each case in the two value tables gets a fresh
// MapEnvironment, so no value leaks into the next. The last two tests turn to the program's side:
// asking for a setting wrongly, and the shape of the rows themselves.
TEST(Settings, SwitchesTakeTheSameWordsAndFallBackToTheirDefault) {
  // The two columns tell a word understood from one ignored: "Off" gives false for both switches,
  // while "maybe" gives true and false, each switch's own default.
  const struct {
    const char* value; // nullptr: unset
    bool pacing;       // default on
    bool shell;        // default off
  } cases[] = {
      {nullptr, true, false}, {"", true, false},     {"on", true, true},    {"YES", true, true},
      {"1", true, true},      {"Off", false, false}, {"no", false, false},  {"0", false, false},
      {"maybe", true, false}, {" on", true, false},  {"true", true, false},
  };
  for (const auto& c : cases) {
    MapEnvironment environment;
    // A null leaves both names out of the environment, which is a different input from the row
    // that sets them to "".
    if (c.value != nullptr) {
      environment.values["RACELOT_PACING"] = c.value;
      environment.values["RACELOT_SYSOP_SHELL"] = c.value;
    }
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(SettingOn(environment, "RACELOT_PACING"), c.pacing);
    EXPECT_EQ(SettingOn(environment, "RACELOT_SYSOP_SHELL"), c.shell);
  }
}

TEST(Settings, ChoicesTakeTheirWordsAndTheSwitchWordsForOffAndOn) {
  // An empty fallback asks for the table's default.
  const struct {
    const char* name;
    const char* value;
    const char* fallback;
    const char* word;
  } cases[] = {
      {"RACELOT_CHARSET", "UTF8", "", "utf8"},
      {"RACELOT_CHARSET", "utf-8", "", "auto"}, // not a word: the table's default
      {"RACELOT_CHARSET", "on", "", "auto"},    // a charset has no on
      {"RACELOT_TELNET", "No", "auto", "off"},
      {"RACELOT_TELNET", "1", "off", "on"},
      {"RACELOT_TELNET", "Auto", "off", "auto"},
      {"RACELOT_TELNET", "", "off", "off"}, // the caller's default wins over the table's
      {"RACELOT_TELNET", "telnet", "auto", "auto"},
  };
  for (const auto& c : cases) {
    MapEnvironment environment;
    environment.values[c.name] = c.value;
    EXPECT_EQ(SettingWord(environment, c.name, c.fallback), c.word) << c.name << "=" << c.value;
  }
}

TEST(Settings, AFamilyIsReadByItsMember) {
  MapEnvironment environment;
  environment.values["RACELOT_DRIVE_C"] = "/srv/bbs";
  environment.values["RACELOT_COM12"] = "/dev/ttyUSB0";
  EXPECT_EQ(SettingText(environment, "RACELOT_DRIVE_", "C"), "/srv/bbs");
  // An unset member of a known family reads as empty and does not throw.
  EXPECT_EQ(SettingText(environment, "RACELOT_DRIVE_", "D"), "");
  EXPECT_EQ(SettingText(environment, "RACELOT_COM", "12"), "/dev/ttyUSB0");
}

// A wrong value in the environment falls back quietly, but these calls throw: a name without a
// row, a choice read as a switch, and a switch read as a choice.
TEST(Settings, ANameOrKindTheTableLacksIsAFaultOfTheProgram) {
  const MapEnvironment environment;
  EXPECT_THROW(SettingText(environment, "RACELOT_NO_SUCH"), std::logic_error);
  EXPECT_THROW(SettingOn(environment, "RACELOT_CHARSET"), std::logic_error);
  EXPECT_THROW(SettingWord(environment, "RACELOT_PACING"), std::logic_error);
}

TEST(Settings, EveryRowIsComplete) {
  for (const Setting& setting : Settings()) {
    SCOPED_TRACE(setting.name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(setting.name.rfind("RACELOT_", 0), 0u);
    EXPECT_FALSE(setting.help.empty());
    EXPECT_FALSE(setting.fallback.empty());
    // Holds in both directions: a choice must list words, and the other kinds must list none.
    EXPECT_EQ(setting.kind == SettingKind::kChoice, !setting.words.empty());
    if (setting.kind == SettingKind::kSwitch) {
      EXPECT_TRUE(setting.fallback == "on" || setting.fallback == "off");
    }
  }
}

} // namespace
} // namespace platform
