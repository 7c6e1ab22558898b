// Faults of the machine under a caller's visit: the disk fills while the ledger is saved or the
// scoreboard is replaced, the door's directory is read-only, a file the door must write belongs
// to another user. The door ends clearly, with the run-time error's code and, where the error log
// can be written at all, its line; and no file is left torn: a record is written whole or not at
// all, a replaced file is the old one or the new one, no temporary file stays behind.
//
// Each visit runs in a child process: a file-size limit (RLIMIT_FSIZE) stands in for the full
// disk, and when the tests run as root the child acts as "nobody", so that permissions bite. The
// child reaches its folder as root, so that neither the checkout's nor TMPDIR's place matters.
#include "game/visit_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace game {
namespace {

namespace fs = std::filesystem;
using door::testing::Ending;

constexpr uid_t kNobody = 65534;

bool Root() {
  return ::geteuid() == 0;
}

struct ChildOptions {
  rlim_t file_size_limit = 0; // 0: none
  bool as_nobody = false;     // only when running as root
};

// While it lives, the process acts as "nobody" towards files. Only the effective ids drop, so
// that the process becomes root again to clean up what it made as root.
class ActAsNobody {
public:
  explicit ActAsNobody(bool drop) : dropped_(drop) {
    if (dropped_ &&
        (::setgroups(0, nullptr) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)) {
      ::_exit(2);
    }
  }
  ~ActAsNobody() {
    if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) {
      ::_exit(2);
    }
  }
  ActAsNobody(const ActAsNobody&) = delete;
  ActAsNobody& operator=(const ActAsNobody&) = delete;

private:
  bool dropped_;
};

// Runs the visit in `folder` in a child process and tells how the door ended there.
Ending VisitInChild(const fs::path& folder, const ChildOptions& options) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    int result[2] = {-1, 0};
    if (options.file_size_limit > 0) {
      // A full disk refuses the write; the file-size limit would also send SIGXFSZ.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    char what[200] = {};
    try {
      // Made as root, so that the game's own temporary folder lies wherever TMPDIR says (a
      // folder "nobody" may not enter included) and is removed again as root.
      testing::TestGame t(20261220u, {.folder = "."});
      fs::current_path(folder);
      const ActAsNobody as_nobody(options.as_nobody && Root());
      const Ending ending = testing::Visit(t);
      result[0] = ending.kind;
      result[1] = ending.code;
      std::snprintf(what, sizeof what, "%s", ending.detail.c_str());
    } catch (const std::exception& fault) {
      result[0] = 99; // a fault of the program: the test fails on it
      std::snprintf(what, sizeof what, "%s", fault.what());
    } catch (...) {
      result[0] = 99;
    }
    if (::write(pipe_fds[1], result, sizeof result) != sizeof result ||
        ::write(pipe_fds[1], what, sizeof what) != sizeof what) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  int result[2] = {-1, 0};
  char what[200] = {};
  const auto got = ::read(pipe_fds[0], result, sizeof result);
  const auto got_what = ::read(pipe_fds[0], what, sizeof what);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof result));
  EXPECT_EQ(got_what, static_cast<ssize_t>(sizeof what));
  EXPECT_TRUE(result[0] >= Ending::kWrittenBack && result[0] <= Ending::kError)
      << "the door failed as a program: " << what;
  if (result[0] < Ending::kWrittenBack || result[0] > Ending::kError) {
    return {Ending::kError, -1, what};
  }
  return {static_cast<Ending::Kind>(result[0]), result[1], what};
}

void ChownAll(const fs::path& folder, uid_t owner) {
  EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(::chown(entry.path().c_str(), owner, owner), 0);
  }
}

// A folder the visit's child may use: owned by "nobody" when running as root.
struct VisitFolder {
  platform::testing::TempDir dir;
  fs::path path() const { return dir.path(); }
  VisitFolder() {
    testing::WriteVisitFiles(path());
    fs::permissions(path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  ~VisitFolder() { fs::permissions(path(), fs::perms::owner_all, fs::perm_options::add); }
  void GiveToNobody() const {
    if (Root()) {
      ChownAll(path(), kNobody);
    }
  }
  // The folder may be read but not written by the door.
  void MakeReadOnly() const {
    if (Root()) {
      EXPECT_EQ(::chown(path().c_str(), 0, 0), 0);
    } else {
      fs::permissions(path(), fs::perms::owner_write, fs::perm_options::remove);
    }
  }
};

std::string Bytes(const fs::path& path) {
  return door::testing::FileBytes(path);
}

// The names of the folder's files, the file layer's lock files aside.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : door::testing::FolderFiles(folder)) {
    names.insert(name);
  }
  return names;
}

void ExpectLogLine(const fs::path& folder, int code) {
  const auto log = door::testing::ErrorLog(folder);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Kelvor: ERROR #  " + std::to_string(code) + " ")) << log[0];
}

TEST(MachineFaults, TheDiskFillsWhileTheLedgerIsSaved) {
  VisitFolder folder;
  // Many players before the caller: the caller's new record goes at the end of a large file,
  // and the disk fills ten bytes into it.
  std::string players;
  for (int i = 0; i < 100; ++i) {
    players += testing::Record({"PLAYER " + std::to_string(i), 100, "01-27-1994", 0});
  }
  std::ofstream(folder.path() / "RACELOT.USR", std::ios::binary | std::ios::trunc) << players;
  folder.GiveToNobody();

  const Ending ending = VisitInChild(folder.path(), {players.size() + 10, true});
  EXPECT_EQ(ending.kind, Ending::kError);
  EXPECT_EQ(ending.code, platform::error_code::kDiskFull);
  ExpectLogLine(folder.path(), platform::error_code::kDiskFull);
  EXPECT_EQ(Bytes(folder.path() / "RACELOT.USR"), players) << "a torn record was left behind";
  EXPECT_EQ(Bytes(folder.path() / "DORINFO1.DEF"), testing::kDorinfo);
}

TEST(MachineFaults, TheDiskFillsWhileTheScoreboardIsReplaced) {
  VisitFolder folder;
  folder.GiveToNobody();
  const auto names_before = Names(folder.path());
  // Room for the records changed in place, not for a whole new bulletin.
  const Ending ending = VisitInChild(folder.path(), {700, true});
  EXPECT_EQ(ending.kind, Ending::kError);
  EXPECT_EQ(ending.code, platform::error_code::kDiskFull);
  ExpectLogLine(folder.path(), platform::error_code::kDiskFull);
  EXPECT_EQ(Bytes(folder.path() / "RACELOT.BLT"), testing::PlainBulletin());
  EXPECT_EQ(Bytes(folder.path() / "RACELOT.BUL"), testing::ScoreFile());
  auto names_after = Names(folder.path());
  names_after.erase("KELVOR.ERR");
  EXPECT_EQ(names_after, names_before) << "a temporary file was left behind";
}

TEST(MachineFaults, AReadOnlyDirectoryWithWritableFilesIsNoObstacle) {
  VisitFolder folder;
  folder.GiveToNobody();
  folder.MakeReadOnly();
  const Ending ending = VisitInChild(folder.path(), {0, true});
  EXPECT_EQ(ending.kind, Ending::kWrittenBack) << door::testing::Describe(ending);
  EXPECT_NE(Bytes(folder.path() / "RACELOT.USR"), testing::Players()) << "the ledger was saved";
  EXPECT_NE(Bytes(folder.path() / "RACELOT.BUL"), testing::ScoreFile());
  EXPECT_FALSE(fs::exists(folder.path() / "KELVOR.ERR"));
}

TEST(MachineFaults, AReadOnlyDirectoryWithoutTheScoreFileEndsWithPermissionDenied) {
  VisitFolder folder;
  fs::remove(folder.path() / "RACELOT.BUL");
  folder.GiveToNobody();
  folder.MakeReadOnly();
  const auto names_before = Names(folder.path());
  const Ending ending = VisitInChild(folder.path(), {0, true});
  EXPECT_EQ(ending.kind, Ending::kError);
  EXPECT_EQ(ending.code, platform::error_code::kPermissionDenied);
  // The error log cannot be written either: the error screen is all there is.
  EXPECT_EQ(Names(folder.path()), names_before);
}

TEST(MachineFaults, ALedgerFileOfAnotherUserEndsWithPermissionDenied) {
  VisitFolder folder;
  folder.GiveToNobody();
  const fs::path ledger = folder.path() / "RACELOT.USR";
  if (Root()) {
    ASSERT_EQ(::chown(ledger.c_str(), 0, 0), 0); // root's, readable by all
  } else {
    fs::permissions(ledger, fs::perms::owner_write, fs::perm_options::remove);
  }
  const Ending ending = VisitInChild(folder.path(), {0, true});
  EXPECT_EQ(ending.kind, Ending::kError);
  EXPECT_EQ(ending.code, platform::error_code::kPermissionDenied);
  ExpectLogLine(folder.path(), platform::error_code::kPermissionDenied);
  EXPECT_EQ(Bytes(ledger), testing::Players());
  EXPECT_EQ(Bytes(folder.path() / "DORINFO1.DEF"), testing::kDorinfo);
}

} // namespace
} // namespace game
