// Every file that door start-up reads, arriving broken: each drop file, PCBOARD.DAT and the
// PCBoard user file, and the configuration file, each empty, cut in the middle, all NUL bytes or
// with a huge line. The door goes on (and what it writes back it can read again) or ends
// through the error exit with a fitting code and one error-log line, never changing a file on
// the way; a fault of the program itself fails the test.
#include "door/session/damage_support.h"
#include "door/session/door_start.h"
#include "door/session/drop_test_support.h"
#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace door {
namespace {

using testing::Damage;
using testing::Ending;

constexpr std::string_view kGtuser = "b JO RAY X 19200,38400 ANSI 01-28-94 60 90 14:00\n";
constexpr std::string_view kDoor32 =
    "1\n1\n38400\nMystic BBS 1.12\n17\nJo Ray\nJR\n110\n60\n1\n2\n";

std::string Bytes(const RecordBytes& record) {
  return {record.begin(), record.end()};
}

// PCBOARD.DAT: 119 lines, line 29 naming the user file.
std::string PcboardDat() {
  std::string text;
  for (int line = 1; line <= 119; ++line) {
    text += line == 29 ? "USERS" : "LINE " + std::to_string(line);
    text += "\r\n";
  }
  return text;
}

// A user file in which the caller is record 3.
std::string PcbUsers() {
  const std::string record = Bytes(testing::PcbUser());
  return record + record + record;
}

// The files of one drop-file kind, the configuration file's first line for it, and a GTUSER
// configuration's port and node lines.
struct DropKind {
  const char* name;
  std::string drop_line;
  std::map<std::string, std::string> files;
};

std::vector<DropKind> Kinds() {
  return {
      {"DOOR.SYS", "DOOR.SYS", {{"DOOR.SYS", std::string(testing::kFullDoorSys)}}},
      {"USERINFO.DAT",
       "USERINFO.DAT",
       {{"DOOR.SYS", std::string(testing::kFullDoorSys)},
        {"USERINFO.DAT", std::string(testing::kFullUserinfo)}}},
      {"CALLINFO.BBS", "CALLINFO.BBS", {{"CALLINFO.BBS", std::string(testing::kFullCallinfo)}}},
      {"DORINFO1.DEF", "DORINFO1.DEF", {{"DORINFO1.DEF", std::string(testing::kFullDorinfo)}}},
      {"SFDOORS.DAT", "SFDOORS.DAT", {{"SFDOORS.DAT", std::string(testing::kFullSfdoors)}}},
      {"TRIBBS.SYS", "TRIBBS.SYS", {{"TRIBBS.SYS", std::string(testing::kFullTribbs)}}},
      {"GTUSER.BBS", "GTUSER.BBS", {{"GTUSER.BBS", std::string(kGtuser)}}},
      {"DOOR32.SYS", "DOOR32.SYS", {{"DOOR32.SYS", std::string(kDoor32)}}},
      {"PCBOARD.SYS",
       "PCBOARD.SYS",
       {{"PCBOARD.SYS", Bytes(testing::PcboardSys())},
        {"PCBOARD.DAT", PcboardDat()},
        {"USERS", PcbUsers()}}},
      {"USERS.SYS",
       "USERS.SYS",
       {{"USERS.SYS", Bytes(testing::UsersSys(1500))},
        {"PCBOARD.SYS", Bytes(testing::PcboardSys())},
        {"PCBOARD.DAT", PcboardDat()},
        {"USERS", PcbUsers()}}},
  };
}

std::string Config(const std::string& drop_line) {
  return drop_line + "\r\nRacing BBS\r\nSam\r\nSysop\r\nCOM1\r\n1\r\n";
}

// Start-up from the folder's files, then the caller leaves at once.
Ending StartAndLeave(testing::TestDoor& t) {
  t.link.Close();
  return testing::RunDoor(t.door, [&] { DoorStart(t.door, "RACELOT.CFG"); });
}

// The door went on: it wrote its drop file back, and a door started from what it wrote goes on
// again, so nothing broken went back to the BBS.
void ExpectWrittenBackReadable(const std::map<std::string, std::string>& written) {
  testing::TestDoor again;
  for (const auto& [name, bytes] : written) {
    if (name != "KELVOR.ERR") {
      again.dir.Write(name, bytes);
    }
  }
  const Ending ending = StartAndLeave(again);
  EXPECT_EQ(ending.kind, Ending::kWrittenBack) << testing::Describe(ending);
}

TEST(DamagedDropFiles, EachFileOfEachKindEndsCleanly) {
  for (const DropKind& kind : Kinds()) {
    for (const auto& [damaged_name, good] : kind.files) {
      for (const Damage damage : testing::kAllDamages) {
        SCOPED_TRACE(std::string(kind.name) + ": " + damaged_name + " " +
                     testing::DamageName(damage));
        testing::TestDoor t;
        t.dir.Write("RACELOT.CFG", Config(kind.drop_line));
        for (const auto& [name, bytes] : kind.files) {
          t.dir.Write(name, name == damaged_name ? testing::Damaged(good, damage) : bytes);
        }
        const auto before = testing::FolderFiles(t.dir.path());
        const Ending ending = StartAndLeave(t);
        testing::ExpectCleanEnd(ending, t.dir.path(), before);
        if (ending.kind == Ending::kWrittenBack) {
          ExpectWrittenBackReadable(testing::FolderFiles(t.dir.path()));
        }
      }
    }
  }
}

TEST(DamagedDropFiles, TheConfigurationFile) {
  const std::string good = Config("DOOR.SYS");
  for (const Damage damage : testing::kAllDamages) {
    SCOPED_TRACE(testing::DamageName(damage));
    testing::TestDoor t;
    t.dir.Write("RACELOT.CFG", testing::Damaged(good, damage));
    t.dir.Write("DOOR.SYS", std::string(testing::kFullDoorSys));
    const auto before = testing::FolderFiles(t.dir.path());
    const Ending ending = StartAndLeave(t);
    testing::ExpectCleanEnd(ending, t.dir.path(), before);
  }
}

} // namespace
} // namespace door
