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

constexpr std::string_view kDoorSysKind =
    "COM1:\n38400\n8\n2\n115200\nY\nN\nN\nN\nJo Ray\n"
    "Tulsa, OK\n918-555-0100\n918-555-0199\nSECRET\n110\n42\n"
    "01/28/94\n3600\n60\nGR\n24\nN\n1,2,3\n1\n12/31/99\n17\nZ\n"
    "5\n12\n100\n2048\n07/04/70\n/bbs/main\n/bbs/gen\n"
    "Sam Sysop\nJR\n00:00\nY\nY\nY\n7\n0\n01/27/94\n14:00\n"
    "13:10\n10\n2\n512\n4096\nLikes horses\n3\n9\n";
constexpr std::string_view kUserinfo = "Jo Ray\n14400\nx\nANSI\nY\n14:00 01-28-94\nFALSE\n60\n"
                                       "TEXT9\n10\n11\nTEXT12\n13\nTEXT14\nJoey\nTEXT16\n100000\n"
                                       "200000\n01-27-94\n";
constexpr std::string_view kCallinfo =
    "JO RAY\n3\nTULSA, OK\n50\n45\nCOLOR\nSECRET\n17\n10\nTEN\n14:00 01-28-94\nABC\n2\n1024\n"
    "100\n0\n918-555-0100\n01/27/94 13:10\nN\nZ\n01/27/94\n42\n24\nN\n5\n12\n8N1\nREMOTE\nCOM2\n"
    "07/04/70\n19200\nX32\nV.42BIS/MNP5\nX34\n3\nX36\n";
constexpr std::string_view kDorinfo =
    "RACING BBS\nSAM\nSYSOP\nCOM1\n19200 BAUD,N,8,1\n0\nJO\nRAY\nTULSA, OK\n1\n10\n60\n1\n";
constexpr std::string_view kSfdoors =
    "17\nJO RAY\nSECRET\nJO\n38400\n1\n60\n3600\n/bbs/dl\nTRUE\n110\n5\n12\n90\n34200\n90\n"
    "/bbs/ul\nX18\nX19\nX20\nTRUE\nX22\nX23\n2\n7\n2\n2048\n100\n512\n4096\n918-555-0100\n"
    "TULSA, OK\n";
constexpr std::string_view kTribbs = "17\nJo Ray\nSECRET\n110\nY\nY\n60\n918-555-0100\n"
                                     "Tulsa, OK\n07/04/70\n2\n1\n38400\n115200\nREGISTERED\n"
                                     "Y\nRacing BBS\nSam Sysop\n";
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
      {"DOOR.SYS", "DOOR.SYS", {{"DOOR.SYS", std::string(kDoorSysKind)}}},
      {"USERINFO.DAT",
       "USERINFO.DAT",
       {{"DOOR.SYS", std::string(kDoorSysKind)}, {"USERINFO.DAT", std::string(kUserinfo)}}},
      {"CALLINFO.BBS", "CALLINFO.BBS", {{"CALLINFO.BBS", std::string(kCallinfo)}}},
      {"DORINFO1.DEF", "DORINFO1.DEF", {{"DORINFO1.DEF", std::string(kDorinfo)}}},
      {"SFDOORS.DAT", "SFDOORS.DAT", {{"SFDOORS.DAT", std::string(kSfdoors)}}},
      {"TRIBBS.SYS", "TRIBBS.SYS", {{"TRIBBS.SYS", std::string(kTribbs)}}},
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
    t.dir.Write("DOOR.SYS", std::string(kDoorSysKind));
    const auto before = testing::FolderFiles(t.dir.path());
    const Ending ending = StartAndLeave(t);
    testing::ExpectCleanEnd(ending, t.dir.path(), before);
  }
}

} // namespace
} // namespace door
