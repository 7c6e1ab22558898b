// A neighbour on the same machine (the user `nobody`) who may write the door's folder, as a sticky
// or group-shared folder lets them, plants things where the door's files belong: a link at a file
// pointing at a private file of the door's user, a link at a folder on the way, a FIFO, a folder,
// a case twin. Each row of the table below is one planted thing against one file, with the door's
// real step that meets it run as the door runs it (through its error exit), and the outcome:
//   - refused: the step ends in the run-time error given, the logs (RACELOT.LOG, or the system log
//     for what the door's folder does not take) say what was there, and the thing is left as it
//     was;
//   - replaced: the step goes through and a plain file of the door's stands in the thing's place;
//   - ignored: the step goes through and the thing is left as it was.
// (A step that is itself an error, the error log's, ends in its own code in every row.)
// In every row nothing outside the door's folder is written, made or read into it.
//
// The neighbour plants from a child process that has become `nobody`, so the door (this test,
// run as root by `make test`) meets things of another user as it would on a BBS. Rows that need
// the second user are skipped with the reason when the test does not run as root; the others
// plant as the door's own user.
#include "door/bulletins/top_ten.h"
#include "door/session/door_exit.h"
#include "door/session/drop_files_internal.h"
#include "door/session/session_log.h"
#include "game/ledger.h"
#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::testing::SnapshotOf;

constexpr uid_t kNobody = 65534;

// What the neighbour plants at the row's file.
enum class Plant {
  kLinkAtFile,    // nobody's link at the file, to a private file of the door's user elsewhere
  kLinkAlongPath, // nobody's link at the folder that holds the file, to a folder elsewhere
  kFifo,          // a FIFO nobody ever writes
  kFolder,        // an empty folder
  kCaseTwin, // the door's file spelled as a DOS copy has it, and nobody's twin that sorts first
};

enum class Outcome { kRefused, kReplaced, kIgnored };

struct Row {
  // The file the thing is planted at, below the door's folder (the current directory, also
  // drive C:); the steps name it as the door does.
  const char* file;
  Plant plant;
  // The door's step that meets the file, run inside the door's error exit.
  void (*step)(stress::NodeSession&);
  Outcome outcome;
  int code = 0;               // the run-time error the visit ends in; 0: none
  const char* says = nullptr; // what the logs say was there, when they say it
};

void LogInAndSave(stress::NodeSession& node) {
  game::PlayerLogIn(node.game);
  game::PlayerSave(node.game);
}

void ReadTheStable(stress::NodeSession& node) {
  game::ReadStable(node.door.files);
}

void UpdateTheScores(stress::NodeSession& node) {
  door::TopTenUpdate(node.door, 1500);
}

// A score file whose bulletin path (line 1) leads into a folder of its own, BLT.
void UpdateTheScoresIntoAFolder(stress::NodeSession& node) {
  std::vector<std::string> lines = door::NewScoreFileLines("RACELOT");
  lines[0] = "C:\\BLT\\RACELOT.BLT";
  node.door.files.WriteLines("RACELOT.BUL", lines);
  UpdateTheScores(node);
}

void FailWithErrorLog(stress::NodeSession& /*node*/) {
  throw platform::RuntimeError(platform::error_code::kDeviceIoError, 7, "a device fault");
}

constexpr const char* kDropFile = "C:\\NODE1\\DOOR.SYS";

void ReadTheDropFile(stress::NodeSession& node) {
  node.door.session.connection.DropFilePath = kDropFile;
  door::ReadDoorSys(node.door);
}

void WriteTheDropFileBack(stress::NodeSession& node) {
  node.door.session.connection.DropFilePath = kDropFile;
  node.door.session.connection.DropFileKind = door::kDoorSysKind;
  door::WriteDropFile(node.door);
}

// The session log is written after the step, by the exit itself: the step does nothing more.
void EndTheVisit(stress::NodeSession& /*node*/) {}

constexpr int kMissing = platform::error_code::kFileNotFound;
constexpr int kAccess = platform::error_code::kPathFileAccessError;
constexpr int kDenied = platform::error_code::kPermissionDenied;
constexpr int kDevice = platform::error_code::kDeviceIoError;
constexpr const char* kFifoSaid = "a FIFO where a file belongs";
constexpr const char* kFolderSaid = "a folder where a file belongs";
constexpr const char* kLinkSaid = "is a link of another user (uid 65534)";

// clang-format off
const Row kRows[] = {
    // A link at a file: a file the door writes gets a plain file in its place; the stable, which
    // only the sysop makes, and a drop file to read are missing; the private file stays private.
    {"RACELOT.USR", Plant::kLinkAtFile, LogInAndSave, Outcome::kReplaced},
    {"RACELOT.BUL", Plant::kLinkAtFile, UpdateTheScores, Outcome::kReplaced},
    {"KELVOR.ERR", Plant::kLinkAtFile, FailWithErrorLog, Outcome::kReplaced, kDevice},
    {"RACELOT.LOG", Plant::kLinkAtFile, EndTheVisit, Outcome::kReplaced},
    {"NODE1/DOOR.SYS", Plant::kLinkAtFile, WriteTheDropFileBack, Outcome::kReplaced},
    {"NODE1/DOOR.SYS", Plant::kLinkAtFile, ReadTheDropFile, Outcome::kRefused, kMissing, kLinkSaid},
    {"RACELOT.DAT", Plant::kLinkAtFile, ReadTheStable, Outcome::kRefused, kMissing, kLinkSaid},
    // A link at a folder on the way: the step is refused, nothing is read or written through it.
    {"NODE1/DOOR.SYS", Plant::kLinkAlongPath, ReadTheDropFile, Outcome::kRefused, kMissing,
     kLinkSaid},
    {"NODE1/DOOR.SYS", Plant::kLinkAlongPath, WriteTheDropFileBack, Outcome::kRefused, kDenied,
     kLinkSaid},
    {"BLT/RACELOT.BLT", Plant::kLinkAlongPath, UpdateTheScoresIntoAFolder, Outcome::kRefused,
     kDenied, kLinkSaid},
    // A FIFO or a folder: refused at once with error 75, never waited on. What the error log and
    // the session log do not take goes to the system log.
    {"RACELOT.USR", Plant::kFifo, LogInAndSave, Outcome::kRefused, kAccess, kFifoSaid},
    {"RACELOT.DAT", Plant::kFifo, ReadTheStable, Outcome::kRefused, kAccess, kFifoSaid},
    {"RACELOT.BUL", Plant::kFifo, UpdateTheScores, Outcome::kRefused, kAccess, kFifoSaid},
    {"KELVOR.ERR", Plant::kFifo, FailWithErrorLog, Outcome::kRefused, kDevice, kFifoSaid},
    {"RACELOT.LOG", Plant::kFifo, EndTheVisit, Outcome::kIgnored, 0, kFifoSaid},
    {"NODE1/DOOR.SYS", Plant::kFifo, ReadTheDropFile, Outcome::kRefused, kMissing, kFifoSaid},
    {"NODE1/DOOR.SYS", Plant::kFifo, WriteTheDropFileBack, Outcome::kRefused, kAccess, kFifoSaid},
    {"RACELOT.USR", Plant::kFolder, LogInAndSave, Outcome::kRefused, kAccess, kFolderSaid},
    {"RACELOT.DAT", Plant::kFolder, ReadTheStable, Outcome::kRefused, kAccess, kFolderSaid},
    {"RACELOT.BUL", Plant::kFolder, UpdateTheScores, Outcome::kRefused, kAccess, kFolderSaid},
    {"KELVOR.ERR", Plant::kFolder, FailWithErrorLog, Outcome::kRefused, kDevice, kFolderSaid},
    {"RACELOT.LOG", Plant::kFolder, EndTheVisit, Outcome::kIgnored, 0, kFolderSaid},
    {"NODE1/DOOR.SYS", Plant::kFolder, ReadTheDropFile, Outcome::kRefused, kMissing, kFolderSaid},
    {"NODE1/DOOR.SYS", Plant::kFolder, WriteTheDropFileBack, Outcome::kRefused, kAccess,
     kFolderSaid},
    // A case twin: the door's own file under its other spelling is the one read and written.
    {"RACELOT.USR", Plant::kCaseTwin, LogInAndSave, Outcome::kIgnored},
    {"RACELOT.DAT", Plant::kCaseTwin, ReadTheStable, Outcome::kIgnored},
    {"NODE1/DOOR.SYS", Plant::kCaseTwin, ReadTheDropFile, Outcome::kIgnored},
    {"NODE1/DOOR.SYS", Plant::kCaseTwin, WriteTheDropFileBack, Outcome::kIgnored},
};
// clang-format on

bool NeedsSecondUser(Plant plant) {
  return plant == Plant::kLinkAtFile || plant == Plant::kLinkAlongPath || plant == Plant::kCaseTwin;
}

std::string PlantName(Plant plant) {
  switch (plant) {
  case Plant::kLinkAtFile:
    return "link at";
  case Plant::kLinkAlongPath:
    return "link along the path to";
  case Plant::kFifo:
    return "FIFO at";
  case Plant::kFolder:
    return "folder at";
  case Plant::kCaseTwin:
    return "case twin of";
  }
  return "?";
}

// Runs `plant` as nobody when the test runs as root, else as the door's own user.
void AsNeighbour(const std::function<void()>& plant) {
  if (::geteuid() != 0) {
    plant();
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(2);
    }
    try {
      plant();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the neighbour could not plant";
}

// The door's folder, which its neighbours may write (sticky, as /tmp is), with the door's files
// a visit reads; beside it a folder of the door's user with its private files, which a followed
// link would leak or overwrite.
struct Neighbourhood {
  platform::testing::TempDir top;
  fs::path door_folder = top.path() / "door";
  fs::path elsewhere = top.path() / "private";
  fs::path previous = fs::current_path();

  Neighbourhood() {
    fs::permissions(top.path(), fs::perms(0755));
    top.Write("door/RACELOT.DAT", std::string(55, 'H'));
    top.Write("door/NODE1/DOOR.SYS", "COM0:\r\n");
    fs::create_directories(door_folder / "BLT");
    for (const char* name : {"secret", "DOOR.SYS", "RACELOT.BLT"}) {
      top.Write(std::string("private/") + name, "the door user's private file\r\n");
      fs::permissions(elsewhere / name, fs::perms(0600));
    }
    for (const fs::path& folder : {door_folder, door_folder / "NODE1", door_folder / "BLT"}) {
      fs::permissions(folder, fs::perms(01777));
    }
    fs::current_path(door_folder);
  }
  ~Neighbourhood() { fs::current_path(previous); }
  Neighbourhood(const Neighbourhood&) = delete;
  Neighbourhood& operator=(const Neighbourhood&) = delete;
};

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Plants the row's thing and returns the path (below the door's folder) of what it planted.
std::string PlantAt(const Row& row, const Neighbourhood& place) {
  const fs::path at = place.door_folder / row.file;
  switch (row.plant) {
  case Plant::kLinkAtFile:
    fs::remove(at);
    AsNeighbour([&] { fs::create_symlink(place.elsewhere / "secret", at); });
    return row.file;
  case Plant::kLinkAlongPath: {
    const fs::path folder = at.parent_path();
    fs::remove_all(folder);
    AsNeighbour([&] { fs::create_symlink(place.elsewhere, folder); });
    return folder.lexically_relative(place.door_folder).string();
  }
  case Plant::kFifo:
    fs::remove(at);
    AsNeighbour([&] {
      if (::mkfifo(at.c_str(), 0666) != 0) {
        throw std::runtime_error("mkfifo");
      }
    });
    return row.file;
  case Plant::kFolder:
    fs::remove(at);
    AsNeighbour([&] { fs::create_directory(at); });
    return row.file;
  case Plant::kCaseTwin: {
    // The door's own file and folder in small letters, as a DOS copy or the sysop wrote them; the
    // neighbour's twin spelled as the door asks for it (start-up upper-cases the drop file's path).
    const fs::path relative = row.file;
    const fs::path own = place.door_folder / Lower(relative.string());
    if (relative.has_parent_path()) {
      fs::rename(place.door_folder / relative.parent_path(), own.parent_path());
    }
    const fs::path spelled_by_the_door = own.parent_path() / relative.filename();
    if (fs::exists(spelled_by_the_door)) {
      fs::rename(spelled_by_the_door, own);
    } else {
      std::ofstream{own};
    }
    AsNeighbour([&] {
      fs::create_directories(at.parent_path());
      std::ofstream(at, std::ios::binary) << "the neighbour's twin";
    });
    return row.file;
  }
  }
  return {};
}

class HostileNeighbour : public ::testing::TestWithParam<Row> {};

TEST_P(HostileNeighbour, PlantedThingsAreRefusedReplacedOrIgnoredAndNothingOutsideIsTouched) {
  const Row& row = GetParam();
  if (NeedsSecondUser(row.plant) && ::geteuid() != 0) {
    GTEST_SKIP() << "a thing of another user needs root to plant (make test runs as root)";
  }
  ::alarm(60); // a step that waits on a FIFO ends the run instead of holding it for ever
  Neighbourhood place;
  std::string planted;
  ASSERT_NO_FATAL_FAILURE(planted = PlantAt(row, place));
  const auto outside_before = SnapshotOf(place.elsewhere);
  const auto door_folder_before = SnapshotOf(place.door_folder);

  platform::MapEnvironment environment;
  environment.values["RACELOT_DRIVE_C"] = place.door_folder.string();
  const auto files = platform::MakeDosFileSystem(environment);
  stress::NodeSession node(*files, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 3u);
  door::RunDoorSession(node.door, [&] { row.step(node); });
  ::alarm(0);

  EXPECT_EQ(SnapshotOf(place.elsewhere), outside_before)
      << "something outside the door's folder was written";
  const auto door_folder_after = SnapshotOf(place.door_folder);

  // RACELOT.LOG's line, and the system log's lines for what the door's folder did not take.
  std::string log = fs::is_regular_file(fs::symlink_status("RACELOT.LOG"))
                        ? place.top.Read("door/RACELOT.LOG")
                        : std::string();
  for (const auto& entry : node.test_door->system_log.entries) {
    log += entry.message + "\n";
  }
  EXPECT_EQ(log.find("the door user's private file"), std::string::npos);
  for (const auto& [name, what] : door_folder_after) {
    if (fs::is_regular_file(fs::symlink_status(place.door_folder / name))) {
      EXPECT_EQ(what.find("the door user's private file"), std::string::npos)
          << name << " holds the private file";
    }
  }
  if (row.code != 0) {
    EXPECT_NE(log.find(" code=" + std::to_string(row.code) + " "), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find(" code="), std::string::npos) << log;
  }
  if (row.says != nullptr) {
    EXPECT_NE(log.find(row.says), std::string::npos) << log;
  }
  if (row.outcome == Outcome::kReplaced) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place.door_folder / planted)))
        << "no plain file in its place";
  } else {
    EXPECT_EQ(door_folder_after.at(planted), door_folder_before.at(planted))
        << "the planted thing was changed";
  }
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << PlantName(row.plant) << " " << row.file;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name =
      PlantName(info.param.plant) + " " + info.param.file + " " + std::to_string(info.index);
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      c = '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachPlantAtEachFile, HostileNeighbour, ::testing::ValuesIn(kRows),
                         RowName);

} // namespace
