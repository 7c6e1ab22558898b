// A neighbour on the same machine (the user `nobody`) who may write the door's folder, as a sticky
// or group-shared folder lets them, plants things where the door's files belong: a link at a file
// pointing at a private file of the door's user, a link at a folder on the way, a FIFO, a folder,
// a case twin, a lock file of their own (held, or closed to the door), a score file of their own.
// Each row of the table below is one planted thing against one file, with the real step that
// meets it run as it runs on a BBS: a caller's visit through the door's error exit, or a sysop's
// tool (racelot-league, racelot-stable), and the outcome:
//   - refused: the step ends in the run-time error given, the logs (RACELOT.LOG, or the system log
//     for what the door's folder does not take; a tool's error and LEAGUE.LOG) say what was
//     there, and the thing is left as it was;
//   - replaced: the step goes through and a plain file of the door's stands in the thing's place;
//   - ignored: the step goes through, or its visit ends as the guards end it, and the thing is
//     left as it was;
//   - kept for the folder's owner: a tool run as root in a folder of the door's user leaves what
//     it writes or makes to that folder's owner and group.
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
#include "door/terminal/guards.h"
#include "game/ledger.h"
#include "game/stable_file.h"
#include "league/league.h"
#include "league/league_test_support.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"
#include "tools/stable_tool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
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
  kCaseTwin,   // the door's file spelled as a DOS copy has it, and nobody's twin that sorts first
  kHeldLock,   // nobody's own lock file, open to all, read-locked by a process that stays
  kClosedLock, // nobody's own lock file, mode 0600: the door's user may not open it
  kScoreFile,  // nobody's own score file, its bulletin path a private file of the door's user
  kNothing,    // nothing: a sysop's tool run as root in a folder of the door's user
};

enum class Outcome { kRefused, kReplaced, kIgnored, kKeptForTheFolderOwner };

// Who meets the planted thing.
enum class By {
  kDoor,            // a caller's visit, through the door's error exit
  kDoorBoundByMode, // the same, the door's process held to the files' modes as a door's user is
  kTool,            // a sysop's tool: its run-time error is where it ends
};

// The door's folder and the folders in it.
enum class Folder {
  kSticky,      // root's, open to all to write, sticky (as /tmp)
  kGroupShared, // root's, shared with the neighbour's group to write
  kDoorUsers,   // nobody's as the BBS's door user, 0755; the sysop's tool runs as root
};

struct Row {
  // The file the thing is planted at, below the door's folder (the current directory, also
  // drive C:); the steps name it as the door does.
  const char* file;
  Plant plant;
  // The step that meets the file: a part of a caller's visit, run inside the door's error exit,
  // or a sysop's tool's run (`by`).
  void (*step)(stress::NodeSession&);
  Outcome outcome;
  int code = 0;               // the run-time error the step ends in; 0: none
  const char* says = nullptr; // what the logs say was there, when they say it
  By by = By::kDoor;
  Folder folder = Folder::kSticky;
  const char* shown = nullptr; // what the caller is told, when the row says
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

// A visit under way meets a lock that is never let go: the caller's time runs out, or the caller
// hangs up, while the door waits.
void LogInAsTheTimeRunsOut(stress::NodeSession& node) {
  node.door.session.connection.CarrierEventArmed = true;
  node.door.session.time.LogonMinutesLeft = 1;
  LogInAndSave(node);
}

void LogInAsTheCallerHangsUp(stress::NodeSession& node) {
  node.door.session.connection.CarrierEventArmed = true;
  node.test_door->link.carrier_lost = true;
  LogInAndSave(node);
}

// The board of a league of two, its inbound IN and its outbound OUT in the door's folder, which
// binkd shares; board 2 (net 250, node 2) its link.
const league::testing::TestLeague& TheLeague() {
  static const league::testing::TestLeague kLeague(2, {2});
  return kLeague;
}

// The name of board 2's first packet, also a private file elsewhere: a listing through a link
// at the inbound would take it for a packet and move it.
constexpr const char* kPacketName = "00200001.RLP";

league::LeagueRun LeagueRunOf(stress::NodeSession& node) {
  return {node.door.files, node.clock, {}, {}};
}

void SendTheStandings(stress::NodeSession& node) {
  const auto& league = TheLeague();
  node.door.files.CreateNew(league.config.secret,
                            league::EncodeKey(league.keys.at(1).secret_key) + "\n", true);
  league::LeagueRun run = LeagueRunOf(node);
  league::SendStandings(run, league.config);
}

void ReceiveTheStandings(stress::NodeSession& node) {
  league::LeagueRun run = LeagueRunOf(node);
  league::ReceiveStandings(run, TheLeague().config);
}

// `sudo racelot-stable create ... --force`, then `reset wins`, in the door's folder.
void ReplaceTheStable(stress::NodeSession& node) {
  std::ofstream("../stable.txt") << "Copper Kettle | Blue Ridge | Big Win | 12\n"
                                    "Midnight Modem | Night Owl | Second | 9\n"
                                    "Baud Runner | Harbor Light | Third | 7\n"
                                    "Carrier Detect | Copper Hill | No Rally | 4\n"
                                    "Xon Xoff | Blue Ridge | Wide Turn | 3\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-d", ".", "create", "../stable.txt", "--force"},
        std::vector<std::string>{"-d", ".", "reset", "wins"}}) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tools::RunStableTool(args, out, err, node.door.files), 0) << err.str();
  }
}

constexpr int kMissing = platform::error_code::kFileNotFound;
constexpr int kAccess = platform::error_code::kPathFileAccessError;
constexpr int kDenied = platform::error_code::kPermissionDenied;
constexpr int kDevice = platform::error_code::kDeviceIoError;
constexpr const char* kFifoSaid = "a FIFO where a file belongs";
constexpr const char* kFolderSaid = "a folder where a file belongs";
constexpr const char* kLinkSaid = "is a link of another user (uid 65534)";
constexpr const char* kHeldSaid = ".RACELOT.USR.lock held by process";
constexpr const char* kClosedSaid = "the lock file may not be opened by the door's user (owner uid";
constexpr const char* kScoreSaid =
    "the file belongs to user 65534, not to the door's user or root; "
    "bulletins written to RACELOT.BLT";
constexpr const char* kTimeShown = "Sorry, but your time has expired!";
constexpr By kTool = By::kTool;
constexpr Folder kDoorUsers = Folder::kDoorUsers;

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
    // A lock file of the neighbour's own, held: the wait ends as the visit's guards end it, the
    // caller told, RACELOT.LOG naming the file and its holder. One the door's user may not open
    // stops the step with error 70, rather than lock the file itself, which the step replaces.
    {".RACELOT.USR.lock", Plant::kHeldLock, LogInAsTheTimeRunsOut, Outcome::kIgnored, 0, kHeldSaid,
     By::kDoor, Folder::kSticky, kTimeShown},
    {".RACELOT.USR.lock", Plant::kHeldLock, LogInAsTheCallerHangsUp, Outcome::kIgnored, 0,
     kHeldSaid},
    {".RACELOT.USR.lock", Plant::kClosedLock, LogInAndSave, Outcome::kRefused, kDenied, kClosedSaid,
     By::kDoorBoundByMode},
    // A score file of the neighbour's own: its bulletin path is not followed, the bulletins go to
    // the door's folder and RACELOT.LOG says why.
    {"RACELOT.BUL", Plant::kScoreFile, UpdateTheScores, Outcome::kReplaced, 0, kScoreSaid},
    {"RACELOT.BUL", Plant::kScoreFile, UpdateTheScores, Outcome::kReplaced, 0, kScoreSaid,
     By::kDoor, Folder::kGroupShared},
    // The league's folders: a link at the inbound or the outbound is refused, a link at the flow
    // file or the league state is replaced, one at the mailer's busy flag refused.
    {"IN/00200001.RLP", Plant::kLinkAlongPath, ReceiveTheStandings, Outcome::kRefused, kDenied,
     kLinkSaid, kTool},
    {"OUT/00fa0002.flo", Plant::kLinkAlongPath, SendTheStandings, Outcome::kRefused, kDenied,
     kLinkSaid, kTool},
    {"OUT/00fa0002.flo", Plant::kLinkAtFile, SendTheStandings, Outcome::kReplaced, 0, nullptr,
     kTool},
    {"OUT/00fa0002.bsy", Plant::kLinkAtFile, SendTheStandings, Outcome::kRefused, kDenied,
     kLinkSaid, kTool},
    {"LEAGUE/STATE.DAT", Plant::kLinkAtFile, SendTheStandings, Outcome::kReplaced, 0, nullptr,
     kTool},
    // A sysop's tool run as root in the door user's folder: what it replaces or makes stays the
    // folder owner's, so that the nodes and the league's runs from cron can still write it.
    {"RACELOT.DAT", Plant::kNothing, ReplaceTheStable, Outcome::kKeptForTheFolderOwner, 0, nullptr,
     kTool, kDoorUsers},
    {".RACELOT.DAT.lock", Plant::kNothing, ReplaceTheStable, Outcome::kKeptForTheFolderOwner, 0,
     nullptr, kTool, kDoorUsers},
    {"LEAGUE/STATE.DAT", Plant::kNothing, SendTheStandings, Outcome::kKeptForTheFolderOwner, 0,
     nullptr, kTool, kDoorUsers},
    {"LEAGUE/OUT/2", Plant::kNothing, SendTheStandings, Outcome::kKeptForTheFolderOwner, 0,
     nullptr, kTool, kDoorUsers},
    {"OUT/00fa0002.flo", Plant::kNothing, SendTheStandings, Outcome::kKeptForTheFolderOwner, 0,
     nullptr, kTool, kDoorUsers},
};
// clang-format on

bool NeedsSecondUser(const Row& row) {
  return (row.plant != Plant::kFifo && row.plant != Plant::kFolder) ||
         row.folder != Folder::kSticky;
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
  case Plant::kHeldLock:
    return "held lock";
  case Plant::kClosedLock:
    return "closed lock";
  case Plant::kScoreFile:
    return "score file";
  case Plant::kNothing:
    return "tool as root on";
  }
  return "?";
}

// In a child process: becomes nobody, with no other group, when the test runs as root; false
// when that fails.
bool BecomeTheNeighbour() {
  return ::geteuid() != 0 ||
         (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
          ::setresuid(kNobody, kNobody, kNobody) == 0);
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
    if (!BecomeTheNeighbour()) {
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

// Root held to the files' modes, as the door's user on a BBS is: without the overrides of file
// permissions in its effective set while it lives.
class BoundByFileModes {
public:
  BoundByFileModes() {
    EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
    __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
    bound[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
    EXPECT_EQ(::syscall(SYS_capset, &header_, bound), 0);
  }
  ~BoundByFileModes() { ::syscall(SYS_capset, &header_, saved_); }
  BoundByFileModes(const BoundByFileModes&) = delete;
  BoundByFileModes& operator=(const BoundByFileModes&) = delete;

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// The door's folder, which its neighbours may write (sticky, as /tmp is, or shared with their
// group), with the door's files a visit reads and the league's folders; beside it a folder of the
// door's user with its private files, which a followed link would leak, overwrite or remove.
struct Neighbourhood {
  platform::testing::TempDir top;
  fs::path door_folder = top.path() / "door";
  fs::path elsewhere = top.path() / "private";
  fs::path previous = fs::current_path();
  pid_t lock_holder = -1; // the neighbour's process that holds a lock, when one does

  explicit Neighbourhood(Folder kind) {
    fs::permissions(top.path(), fs::perms(0755));
    top.Write("door/RACELOT.DAT", std::string(55, 'H'));
    top.Write("door/NODE1/DOOR.SYS", "COM0:\r\n");
    for (const char* name : {"secret", "DOOR.SYS", "RACELOT.BLT", kPacketName}) {
      top.Write(std::string("private/") + name, "the door user's private file\r\n");
      fs::permissions(elsewhere / name, fs::perms(0600));
    }
    const std::vector<fs::path> folders = {door_folder,         door_folder / "NODE1",
                                           door_folder / "BLT", door_folder / "IN",
                                           door_folder / "OUT", door_folder / "LEAGUE"};
    for (const fs::path& folder : folders) {
      fs::create_directories(folder);
      switch (kind) {
      case Folder::kSticky:
        fs::permissions(folder, fs::perms(01777));
        break;
      case Folder::kGroupShared:
        EXPECT_EQ(::chown(folder.c_str(), 0, kNobody), 0);
        ::chmod(folder.c_str(), 02775);
        break;
      case Folder::kDoorUsers:
        fs::permissions(folder, fs::perms(0755));
        break;
      }
    }
    if (kind == Folder::kDoorUsers) {
      for (const auto& entry : fs::recursive_directory_iterator(door_folder)) {
        EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
      }
      EXPECT_EQ(::chown(door_folder.c_str(), kNobody, kNobody), 0);
    }
    fs::current_path(door_folder);
  }
  ~Neighbourhood() {
    if (lock_holder > 0) {
      ::kill(lock_holder, SIGKILL);
      ::waitpid(lock_holder, nullptr, 0);
    }
    fs::current_path(previous);
  }
  Neighbourhood(const Neighbourhood&) = delete;
  Neighbourhood& operator=(const Neighbourhood&) = delete;
};

// The neighbour's lock file at `at`, open to all, read-locked by a process of the neighbour's
// that stays until the test ends.
void HoldLock(const fs::path& at, Neighbourhood& place) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!BecomeTheNeighbour()) {
      ::_exit(2);
    }
    const int fd = ::open(at.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    const char done =
        fd >= 0 && ::fchmod(fd, 0666) == 0 && ::fcntl(fd, F_SETLK, &shared) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  place.lock_holder = child;
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(answer, 'y') << "the neighbour could not hold the lock";
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Plants the row's thing and returns the path (below the door's folder) of what it planted.
std::string PlantAt(const Row& row, Neighbourhood& place) {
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
  case Plant::kHeldLock:
    HoldLock(at, place);
    return row.file;
  case Plant::kClosedLock:
    AsNeighbour([&] {
      std::ofstream lock_file(at);
      lock_file.close();
      fs::permissions(at, fs::perms(0600));
    });
    return row.file;
  case Plant::kScoreFile:
    AsNeighbour([&] {
      std::ofstream score(at, std::ios::binary);
      score << (place.elsewhere / "RACELOT.BLT").string() << "\r\n";
      for (int i = 0; i < 10; ++i) {
        score << "0,NO NAME\r\n";
      }
    });
    return row.file;
  case Plant::kNothing:
    return row.file;
  }
  return {};
}

// The run-time error a log line of the door's gives, 0 for none.
int CodeIn(const std::string& log) {
  const auto at = log.find(" code=");
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + 6);
}

class HostileNeighbour : public ::testing::TestWithParam<Row> {};

TEST_P(HostileNeighbour, PlantedThingsAreRefusedReplacedOrIgnoredAndNothingOutsideIsTouched) {
  const Row& row = GetParam();
  if (NeedsSecondUser(row) && ::geteuid() != 0) {
    GTEST_SKIP() << "a thing of another user needs root to plant (make test runs as root)";
  }
  ::alarm(60); // a step that waits on a FIFO ends the run instead of holding it for ever
  Neighbourhood place(row.folder);
  std::string planted;
  ASSERT_NO_FATAL_FAILURE(planted = PlantAt(row, place));
  const auto outside_before = SnapshotOf(place.elsewhere);
  const auto door_folder_before = SnapshotOf(place.door_folder);

  platform::MapEnvironment environment;
  environment.values["RACELOT_DRIVE_C"] = place.door_folder.string();
  const auto files = platform::MakeDosFileSystem(environment);
  stress::NodeSession node(*files, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 3u);
  // A wait for a lock is one of the visit's waits, as the door runs it.
  door::SessionLockWait lock_wait(node.door);
  files->SetLockWaitGuard(&lock_wait);
  // What the logs say: RACELOT.LOG's line and the system log's lines for what the door's folder
  // did not take; for a tool, its error and the league's log.
  std::string log;
  int ended_in = 0;
  if (row.by == By::kTool) {
    try {
      row.step(node);
    } catch (const platform::RuntimeError& error) {
      ended_in = error.code();
      log = std::string(error.what()) + "\n";
    }
  } else {
    std::optional<BoundByFileModes> bound;
    if (row.by == By::kDoorBoundByMode) {
      bound.emplace();
    }
    door::RunDoorSession(node.door, [&] { row.step(node); });
  }
  ::alarm(0);

  EXPECT_EQ(SnapshotOf(place.elsewhere), outside_before)
      << "something outside the door's folder was written";
  const auto door_folder_after = SnapshotOf(place.door_folder);

  for (const char* log_file : {"RACELOT.LOG", "LEAGUE/LEAGUE.LOG"}) {
    if (fs::is_regular_file(fs::symlink_status(log_file))) {
      log += place.top.Read(std::string("door/") + log_file);
    }
  }
  for (const auto& entry : node.test_door->system_log.entries) {
    log += entry.message + "\n";
  }
  if (row.by != By::kTool) {
    ended_in = CodeIn(log);
  }
  EXPECT_EQ(log.find("the door user's private file"), std::string::npos);
  for (const auto& [name, what] : door_folder_after) {
    if (fs::is_regular_file(fs::symlink_status(place.door_folder / name))) {
      EXPECT_EQ(what.find("the door user's private file"), std::string::npos)
          << name << " holds the private file";
    }
  }
  EXPECT_EQ(ended_in, row.code) << log;
  if (row.says != nullptr) {
    EXPECT_NE(log.find(row.says), std::string::npos) << log;
  }
  if (row.shown != nullptr) {
    EXPECT_NE(node.test_door->link.sent.find(row.shown), std::string::npos)
        << "the caller was not told";
  }
  switch (row.outcome) {
  case Outcome::kReplaced:
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place.door_folder / planted)))
        << "no plain file in its place";
    break;
  case Outcome::kKeptForTheFolderOwner: {
    struct stat folder {};
    struct stat made {};
    ASSERT_EQ(::stat(place.door_folder.c_str(), &folder), 0);
    ASSERT_EQ(::lstat((place.door_folder / planted).c_str(), &made), 0) << "not made";
    EXPECT_EQ(made.st_uid, folder.st_uid);
    EXPECT_EQ(made.st_gid, folder.st_gid);
    break;
  }
  case Outcome::kRefused:
  case Outcome::kIgnored:
    EXPECT_EQ(door_folder_after.at(planted), door_folder_before.at(planted))
        << "the planted thing was changed";
    break;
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
