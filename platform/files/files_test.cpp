// The DOS file layer against real files in a temporary folder.
#include "platform/files/files.h"

#include "platform/environment.h"
#include "platform/files/lock_wait.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return 0;
}

class FilesTest : public ::testing::Test {
protected:
  FilesTest() {
    environment_.values["RACELOT_DRIVE_C"] = dir_.path().string();
    files_ = MakeDosFileSystem(environment_);
  }
  TempDir dir_;
  MapEnvironment environment_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(FilesTest, FindsExistingNamesWithoutRegardToCaseAndCreatesNewOnesAsGiven) {
  dir_.Write("Pcb/Node1/door.sys", "x\r\n");
  const std::string root = dir_.path().string();
  struct Case {
    std::string dos_path;
    std::string linux_path;
  } cases[] = {
      {"C:\\PCB\\NODE1\\DOOR.SYS", root + "/Pcb/Node1/door.sys"},
      {"c:/pcb/node1/Door.Sys", root + "/Pcb/Node1/door.sys"},
      {root + "\\PCB\\node1\\DOOR.SYS", root + "/Pcb/Node1/door.sys"},
      {"C:\\\\PCB\\\\NODE1\\", root + "/Pcb/Node1"},
      {"C:\\PCB\\NODE1\\NEW\\RACELOT.USR", root + "/Pcb/Node1/NEW/RACELOT.USR"},
      {"C:", root},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files_->Resolve(c.dos_path), c.linux_path) << c.dos_path;
  }
  EXPECT_EQ(files_->ReadLines("C:\\PCB\\NODE1\\DOOR.SYS"), std::vector<std::string>{"x"});

  files_->WriteLines("C:\\PCB\\NODE1\\RACELOT.BUL", {"a"});
  EXPECT_TRUE(fs::exists(dir_.path() / "Pcb/Node1/RACELOT.BUL"));
}

TEST_F(FilesTest, RelativePathsStartAtTheCurrentDirectory) {
  dir_.Write("work/kelvor.err", "old\r\n");
  const auto previous = fs::current_path();
  fs::current_path(dir_.path() / "work");
  EXPECT_TRUE(files_->Exists("KELVOR.ERR"));
  files_->Append("KELVOR.ERR", "new\r\n");
  files_->WriteLines(".\\SUB.TXT", {"s"});
  fs::current_path(previous);
  EXPECT_EQ(dir_.Read("work/kelvor.err"), "old\r\nnew\r\n");
  EXPECT_EQ(dir_.Read("work/SUB.TXT"), "s\r\n");
}

TEST_F(FilesTest, ARootedFileSystemTakesRelativePathsFromItsRoot) {
  dir_.Write("Work/Kelvor.err", "old\r\n");
  const auto rooted = platform::MakeDosFileSystem(environment_, (dir_.path() / "Work/").string());
  EXPECT_EQ(rooted->Resolve("KELVOR.ERR"), (dir_.path() / "Work/Kelvor.err").string());
  rooted->Append("kelvor.ERR", "new\r\n");
  rooted->WriteLines(".\\SUB.TXT", {"s"});
  EXPECT_EQ(dir_.Read("Work/Kelvor.err"), "old\r\nnew\r\n");
  EXPECT_EQ(dir_.Read("Work/SUB.TXT"), "s\r\n");
  EXPECT_EQ(rooted->Resolve("\\NO_SUCH_TOP\\X"), "/NO_SUCH_TOP/X")
      << "an absolute path ignores the root";
}

TEST_F(FilesTest, UnmappedDriveIsPathNotFoundNamingTheSetting) {
  try {
    files_->Resolve("D:\\BBS\\DOOR.SYS");
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), error_code::kPathNotFound);
    EXPECT_NE(std::string(error.what()).find("RACELOT_DRIVE_D"), std::string::npos);
  }
  EXPECT_FALSE(files_->Exists("D:\\BBS\\DOOR.SYS"));
}

TEST_F(FilesTest, ReadsEveryLineEndAndStopsAtCtrlZ) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"one\r\ntwo\r\n\x1a", {"one", "two"}},
      {"one\r\ntwo\x1a", {"one", "two"}},
  };
  for (const auto& c : cases) {
    dir_.Write("T.TXT", c.bytes);
    EXPECT_EQ(files_->ReadLines("C:\\T.TXT"), c.lines) << ::testing::PrintToString(c.bytes);
  }
  dir_.Write("T.TXT", "first\nsecond\n");
  auto input = files_->OpenText("C:\\T.TXT");
  EXPECT_EQ(input->ReadLine(), "first");
  EXPECT_EQ(input->ReadLine(), "second");
  EXPECT_TRUE(input->AtEnd());
  EXPECT_EQ(CodeOf([&] { input->ReadLine(); }), error_code::kInputPastEnd);
}

TEST_F(FilesTest, ReplacingWritesCrLfKeepsTheModeAndLeavesNoTemporaryFile) {
  const std::string path = dir_.Write("SCORES.TXT", "old contents that are longer\r\n");
  ::chmod(path.c_str(), 0640);
  files_->WriteLines("C:\\scores.txt", {"one", "", "three"});
  EXPECT_EQ(dir_.Read("SCORES.TXT"), "one\r\n\r\nthree\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  files_->WriteBytes("C:\\DATA.BIN", std::string("\0\x1a\r\n", 4));
  EXPECT_EQ(files_->ReadBytes("C:\\DATA.BIN"), std::string("\0\x1a\r\n", 4));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DATA.BIN", "SCORES.TXT"}));
}

// A whole-file read is sized from the file's length; a file that reports none (a pipe) or grows
// while it is read still comes back whole.
TEST_F(FilesTest, ReadBytesReturnsWholeFilesOfAnySize) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>('A' + i % 23);
    }
    dir_.Write("WHOLE.BIN", bytes);
    EXPECT_EQ(files_->ReadBytes("C:\\WHOLE.BIN"), bytes) << size << " bytes";
  }
}

TEST_F(FilesTest, WriteAtChangesRecordsInPlaceAndAppendGrows) {
  files_->WriteAt("C:\\RECORDS.DAT", 4, "BB");
  EXPECT_EQ(files_->ReadBytes("C:\\RECORDS.DAT"), std::string("\0\0\0\0BB", 6));
  files_->WriteAt("C:\\records.dat", 0, "AAAA");
  EXPECT_EQ(files_->ReadBytes("C:\\RECORDS.DAT"), "AAAABB");
  EXPECT_EQ(files_->Size("C:\\RECORDS.DAT"), 6);
  EXPECT_EQ(files_->Size("C:\\MISSING.DAT"), -1);
  EXPECT_EQ(files_->Size("C:\\NODIR\\MISSING.DAT"), -1);

  EXPECT_EQ(files_->ReadAt("C:\\records.dat", 2, 3), "AAB");
  EXPECT_EQ(files_->ReadAt("C:\\RECORDS.DAT", 4, 100), "BB");
  EXPECT_EQ(files_->ReadAt("C:\\RECORDS.DAT", 6, 10), "");
  EXPECT_EQ(CodeOf([&] { files_->ReadAt("C:\\MISSING.DAT", 0, 1); }), 53);

  files_->Append("C:\\LOG.ERR", "1\r\n");
  files_->Append("C:\\log.err", "2\r\n");
  EXPECT_EQ(dir_.Read("LOG.ERR"), "1\r\n2\r\n");
}

TEST_F(FilesTest, FailuresCarryTheirErrorCodes) {
  dir_.Write("SUB/FILE.TXT", "x");
  struct Case {
    const char* what;
    std::function<void()> action;
    int code;
  } cases[] = {
      {"missing file", [&] { files_->ReadLines("C:\\NOFILE.TXT"); }, error_code::kFileNotFound},
      {"missing directory", [&] { files_->ReadBytes("C:\\NODIR\\F.TXT"); },
       error_code::kPathNotFound},
      {"write into missing directory", [&] { files_->WriteLines("C:\\NODIR\\F.TXT", {}); },
       error_code::kPathNotFound},
      {"append into missing directory", [&] { files_->Append("C:\\NODIR\\F.TXT", "x"); },
       error_code::kPathNotFound},
      {"file used as directory", [&] { files_->ReadBytes("C:\\SUB\\FILE.TXT\\X"); },
       error_code::kPathNotFound},
      {"directory read as file", [&] { files_->ReadBytes("C:\\SUB"); },
       error_code::kPathFileAccessError},
      {"unmapped drive", [&] { files_->ReadBytes("Q:\\F.TXT"); }, error_code::kPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf(c.action), c.code) << c.what;
  }
  EXPECT_FALSE(files_->Exists("C:\\NOFILE.TXT"));
  EXPECT_FALSE(files_->Exists("C:\\SUB"));
  EXPECT_TRUE(files_->Exists("C:\\sub\\file.txt"));
}

TEST_F(FilesTest, PermissionDeniedIsCode70) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not apply to root";
  }
  const std::string path = dir_.Write("LOCKED.TXT", "x");
  ::chmod(path.c_str(), 0);
  EXPECT_EQ(CodeOf([&] { files_->ReadBytes("C:\\LOCKED.TXT"); }), error_code::kPermissionDenied);
  EXPECT_FALSE(files_->Exists("C:\\LOCKED.TXT"));
  dir_.Write("RO/DOOR.SYS", "old\r\n");
  ::chmod((dir_.path() / "RO").c_str(), 0555);
  EXPECT_EQ(CodeOf([&] { files_->WriteLines("C:\\RO\\NEW.TXT", {"x"}); }),
            error_code::kPermissionDenied);
  // A writable file in a directory the door may not change is still written back.
  files_->WriteLines("C:\\RO\\DOOR.SYS", {"new"});
  EXPECT_EQ(dir_.Read("RO/DOOR.SYS"), "new\r\n");
  ::chmod((dir_.path() / "RO").c_str(), 0755);
}

TEST(ErrorCodeFromErrno, MapsToCodesOfTheErrorTable) {
  struct Case {
    int errno_value;
    int code;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70}, {EROFS, 70}, {ENOSPC, 61},
      {EEXIST, 58}, {EISDIR, 75},  {EBADF, 52},  {EIO, 57},   {ENODEV, 68},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorCodeFromErrno(c.errno_value), c.code) << c.errno_value;
  }
}

// Two nodes doing read-modify-write of one counter file that is replaced on every write: with
// the lock no increment is lost.
TEST_F(FilesTest, LockSerialisesReadModifyWriteAcrossReplacedFiles) {
  files_->WriteLines("C:\\COUNT.TXT", {"0"});
  constexpr int kRounds = 200;
  auto node = [&](const char* spelling) {
    auto files = MakeDosFileSystem(environment_);
    for (int i = 0; i < kRounds; ++i) {
      auto lock = files->Lock(spelling);
      const int value = std::stoi(files->ReadLines(spelling).at(0));
      files->WriteLines(spelling, {std::to_string(value + 1)});
    }
  };
  std::thread first(node, "C:\\COUNT.TXT");
  std::thread second(node, "c:\\count.txt");
  first.join();
  second.join();
  EXPECT_EQ(files_->ReadLines("C:\\COUNT.TXT"), std::vector<std::string>{"400"});
}

TEST_F(FilesTest, LockIsReleasedWhenTheHolderGoesAway) {
  std::atomic<bool> acquired{false};
  auto held = files_->Lock("C:\\RACELOT.USR");
  std::thread other([&] {
    auto files = MakeDosFileSystem(environment_);
    auto lock = files->Lock("C:\\RACELOT.USR");
    acquired = true;
  });
  // Reading the locked file inside the section must not drop the lock.
  files_->Size("C:\\RACELOT.USR");
  EXPECT_FALSE(files_->Exists("C:\\RACELOT.USR"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  held.reset();
  other.join();
  EXPECT_TRUE(acquired);
}

bool TakeWriteLock(int fd, int command) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, command, &whole) == 0;
}

// Another process that takes a process lock on the lock file and keeps it until it is killed;
// -1 when it could not take it.
pid_t ForkLockHolder(const std::string& lock_file) {
  int ready[2];
  if (::pipe(ready) != 0) {
    return -1;
  }
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(lock_file.c_str(), O_RDWR);
    const char done = fd >= 0 && TakeWriteLock(fd, F_SETLK) ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  const bool holds = holder > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  ::close(ready[1]);
  if (!holds && holder > 0) {
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  }
  return holds ? holder : -1;
}

// Another process takes a lock on a file's lock companion and keeps it: the wait is reported to
// the guard a few times a second, with the holder's process id, until the guard ends it; a
// bounded guard gives up with error 70 naming both.
TEST_F(FilesTest, AWaitForALockThatAnotherProcessKeepsEndsWhenTheGuardSays) {
  files_->Lock("C:\\RACELOT.USR").reset(); // the companion exists
  const std::string companion = (dir_.path() / ".RACELOT.USR.lock").string();
  const pid_t holder = ForkLockHolder(companion);
  ASSERT_GT(holder, 0);

  struct Spy final : LockWaitGuard {
    std::vector<LockWait> waits;
    void Waiting(const LockWait& wait) override {
      waits.push_back(wait);
      if (wait.waited_ms >= 600) {
        throw std::runtime_error("given up");
      }
    }
  } spy;
  files_->SetLockWaitGuard(&spy);
  EXPECT_THROW(files_->Lock("C:\\RACELOT.USR"), std::runtime_error);
  ASSERT_GE(spy.waits.size(), 3u);
  EXPECT_LE(spy.waits.size(), 5u) << "heard of a few times a second, not on every try";
  for (const LockWait& wait : spy.waits) {
    EXPECT_EQ(wait.file, "C:\\RACELOT.USR");
    EXPECT_EQ(wait.lock_file, companion);
    EXPECT_EQ(wait.holder_pid, holder);
  }

  BoundedLockWait bounded(300);
  files_->SetLockWaitGuard(&bounded);
  const auto started = std::chrono::steady_clock::now();
  try {
    files_->Lock("C:\\RACELOT.USR");
    ADD_FAILURE() << "the lock of another process was taken";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), error_code::kPermissionDenied);
    EXPECT_NE(std::string(error.what()).find("RACELOT.USR"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("process " + std::to_string(holder)),
              std::string::npos)
        << error.what();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_NE(files_->Lock("C:\\RACELOT.USR"), nullptr) << "let go, the lock is taken at once";
}

// Whether one of the threads of the process is blocked in fcntl (a lock request in the kernel's
// queue), as /proc tells it.
bool BlockedInFcntl(pid_t process) {
  const std::string prefix = std::to_string(SYS_fcntl) + " ";
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
    std::ifstream in(task.path() / "syscall");
    std::string line;
    if (std::getline(in, line) && line.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A node that waits for a held lock keeps its place: when the holder lets go, the lock goes to
// it and not to a node that began to wait after it (with hundreds of nodes on one file, a node
// that lost its place to every newcomer waited for minutes).
TEST_F(FilesTest, AWaitForALockKeepsItsPlaceAheadOfLaterNodes) {
  files_->Lock("C:\\RACELOT.USR").reset(); // the companion exists
  const std::string companion = (dir_.path() / ".RACELOT.USR.lock").string();
  const std::string later_took_it = (dir_.path() / "LATER").string();
  const pid_t holder = ForkLockHolder(companion);
  ASSERT_GT(holder, 0);

  // Once this node waits, a later one queues for the lock, and then the holder lets go.
  pid_t later = -1;
  struct LetGo final : LockWaitGuard {
    std::function<void()> once;
    void Waiting(const LockWait& /*wait*/) override {
      if (once) {
        std::exchange(once, nullptr)();
      }
    }
  } let_go;
  let_go.once = [&] {
    EXPECT_TRUE(WaitUntil([] { return BlockedInFcntl(::getpid()); }))
        << "this node waits in the kernel's queue";
    later = ::fork();
    if (later == 0) {
      ::close_range(3, ~0U, 0); // not this node's descriptor of the lock file: its lock with it
      const int fd = ::open(companion.c_str(), O_RDWR);
      if (fd < 0 || !TakeWriteLock(fd, F_OFD_SETLKW)) {
        ::_exit(1);
      }
      ::close(::open(later_took_it.c_str(), O_WRONLY | O_CREAT, 0600));
      ::_exit(0);
    }
    EXPECT_TRUE(WaitUntil([&] { return BlockedInFcntl(later); }));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  };
  files_->SetLockWaitGuard(&let_go);
  {
    const auto lock = files_->Lock("C:\\RACELOT.USR");
    EXPECT_FALSE(fs::exists(later_took_it)) << "the node that came later took the lock first";
  }
  ASSERT_GT(later, 0);
  int status = -1;
  ::waitpid(later, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(later_took_it)) << "then the later node";
}

// Whoever may open a lock companion may hold a lock on it: new companions are the door user's
// alone, or its group's too where the folder is shared with a group, whatever the umask; an
// older, wider companion of the door's user is narrowed.
TEST_F(FilesTest, LockCompanionsAreOpenToTheDoorsUserAloneOrToAGroupThatSharesTheFolder) {
  struct Case {
    const char* name;
    mode_t folder_mode;
    mode_t umask;
    int old_companion_mode; // -1: none yet
    mode_t expected;
  } cases[] = {
      {"a folder of the door's user", 0755, 022, -1, 0600},
      {"a private folder, no umask", 0700, 0, -1, 0600},
      {"a group-shared folder, umask 022", 02775, 022, -1, 0660},
      {"an older companion readable by all", 0755, 022, 0644, 0600},
      {"an older companion in a group-shared folder", 02770, 022, 0666, 0660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    ::chmod(folder.path().c_str(), c.folder_mode);
    const fs::path companion = folder.path() / ".RACELOT.DAT.lock";
    if (c.old_companion_mode >= 0) {
      folder.Write(".RACELOT.DAT.lock", "");
      ::chmod(companion.c_str(), static_cast<mode_t>(c.old_companion_mode));
    }
    const mode_t previous = ::umask(c.umask);
    auto files = MakeDosFileSystem(environment_, folder.path().string());
    files->Lock("RACELOT.DAT").reset();
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(companion.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
}

// Runs `step` in a child process as the door's user: `nobody` when the test runs as root (so that
// files of root's are another user's), else the test's own user. The child's exit code.
int AsDoorUser(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(99);
    }
    ::_exit(step());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A lock companion that the door's user may not open (another user's, or of a mode that leaves
// the door's user out) stops the step with error 70 naming it. Locking the file itself instead
// would guard nothing: the step replaces that file by rename.
TEST_F(FilesTest, ALockCompanionTheDoorMayNotOpenStopsTheStepWithError70) {
  ::chmod(dir_.path().c_str(), 0777);
  const std::string stable = dir_.Write("RACELOT.DAT", "horses");
  const std::string companion = dir_.Write(".RACELOT.DAT.lock", "");
  ::chmod(companion.c_str(), ::geteuid() == 0 ? 0600 : 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(stable.c_str(), 65534, 65534), 0);
  }
  const int outcome = AsDoorUser([&] {
    auto files = MakeDosFileSystem(environment_);
    try {
      files->Lock("C:\\RACELOT.DAT");
    } catch (const RuntimeError& error) {
      return error.code() == error_code::kPermissionDenied &&
                     std::string(error.what()).find(companion) != std::string::npos
                 ? 0
                 : 2;
    }
    return 1;
  });
  ::chmod(companion.c_str(), 0600);
  EXPECT_EQ(outcome, 0) << "1: the step went on; 2: another error";
}

constexpr uid_t kNobody = 65534;

// A neighbour who may write the door's folder plants links (owned by nobody) at the paths the
// door writes, pointing at a file of their choice, or at one that does not exist yet. The door
// never follows them: a replace or an append puts a plain file in the link's place, a record
// write and a lock are refused with error 70, a read takes the link for no file (as the write
// after it would), and the file outside is neither changed nor made.
TEST_F(FilesTest, LinksOfAnotherUserAtWrittenPathsAreNeverFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  const struct Case {
    const char* name;
    std::function<void(FileSystem&)> step;
    std::string link; // the path that is a link: the file, or its lock companion
    int code;         // 0: the step went through and a plain file took the link's place
    std::string bytes_after;
  } cases[] = {
      {"replace", [](FileSystem& f) { f.WriteBytes("C:\\RACELOT.BLT", "new"); }, "RACELOT.BLT", 0,
       "new"},
      {"append", [](FileSystem& f) { f.Append("C:\\KELVOR.ERR", "line\r\n"); }, "KELVOR.ERR", 0,
       "line\r\n"},
      {"record write", [](FileSystem& f) { f.WriteAt("C:\\RACELOT.USR", 46, "x"); }, "RACELOT.USR",
       error_code::kPermissionDenied, ""},
      {"lock", [](FileSystem& f) { f.Lock("C:\\RACELOT.DAT"); }, ".RACELOT.DAT.lock",
       error_code::kPermissionDenied, ""},
      {"read", [](FileSystem& f) { f.ReadBytes("C:\\RACELOT.LOG"); }, "RACELOT.LOG",
       error_code::kFileNotFound, ""},
      {"record read", [](FileSystem& f) { f.ReadAt("C:\\RACELOT.USR", 0, 46); }, "RACELOT.USR",
       error_code::kFileNotFound, ""},
      {"size",
       [](FileSystem& f) {
         if (f.Size("C:\\RACELOT.LOG") == -1 && !f.Exists("C:\\RACELOT.LOG")) {
           throw RuntimeError(error_code::kFileNotFound, 0, "no file, as wanted");
         }
       },
       "RACELOT.LOG", error_code::kFileNotFound, ""},
  };
  for (const Case& c : cases) {
    for (const bool target_exists : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (target_exists ? ", to a file" : ", dangling"));
      TempDir outside;
      const fs::path target = outside.path() / "precious";
      if (target_exists) {
        outside.Write("precious", "keep me");
      }
      const fs::path link = dir_.path() / c.link;
      fs::remove(link);
      fs::create_symlink(target, link);
      ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);

      EXPECT_EQ(CodeOf([&] { c.step(*files_); }), c.code);
      if (c.code != 0) {
        EXPECT_TRUE(fs::is_symlink(link));
      } else {
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(dir_.Read(c.link), c.bytes_after);
      }
      if (target_exists) {
        EXPECT_EQ(outside.Read("precious"), "keep me");
      } else {
        EXPECT_FALSE(fs::exists(target)) << "a file was made outside the folder";
      }
      fs::remove(link);
    }
  }
}

// Every part of a path is checked, not only the last: another user's link at a folder on the way
// (or at the folder to list or make) stops every step with error 70, also behind a link of the
// door's own user, whose target is walked by the same rule. A chain of the door's own links is
// followed to its end, as a mailer's links at its in- and outbound are.
TEST_F(FilesTest, EveryPartOfAPathKeepsTheLinkRule) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  const struct Step {
    const char* name;
    std::function<void(FileSystem&, const std::string&)> run;
  } steps[] = {
      {"read", [](FileSystem& f, const std::string& p) { f.ReadBytes(p + "\\RACELOT.USR"); }},
      {"size", [](FileSystem& f, const std::string& p) { f.Size(p + "\\RACELOT.USR"); }},
      {"replace",
       [](FileSystem& f, const std::string& p) { f.WriteBytes(p + "\\RACELOT.BUL", "n"); }},
      {"append", [](FileSystem& f, const std::string& p) { f.Append(p + "\\KELVOR.ERR", "n"); }},
      {"record write",
       [](FileSystem& f, const std::string& p) { f.WriteAt(p + "\\RACELOT.USR", 0, "n"); }},
      {"lock", [](FileSystem& f, const std::string& p) { f.Lock(p + "\\RACELOT.DAT"); }},
      // The mail folders' calls: a folder listed or made through the path, files in it removed,
      // moved, made anew or looked at.
      {"list", [](FileSystem& f, const std::string& p) { f.ListFolder(p); }},
      {"make folder", [](FileSystem& f, const std::string& p) { f.MakeFolder(p); }},
      {"make folder below", [](FileSystem& f, const std::string& p) { f.MakeFolder(p + "\\N"); }},
      {"remove", [](FileSystem& f, const std::string& p) { f.Remove(p + "\\RACELOT.USR"); }},
      {"move", [](FileSystem& f,
                  const std::string& p) { f.Move(p + "\\RACELOT.USR", p + "\\RACELOT.BUL"); }},
      {"create anew",
       [](FileSystem& f, const std::string& p) { f.CreateNew(p + "\\NEW.BSY", "n", false); }},
      {"permission bits",
       [](FileSystem& f, const std::string& p) { f.PermissionBits(p + "\\RACELOT.USR"); }},
  };
  TempDir outside;
  for (const char* name : {"RACELOT.USR", "RACELOT.BUL", "KELVOR.ERR", "RACELOT.DAT"}) {
    outside.Write(name, "keep me");
  }
  const auto before = testing::SnapshotOf(outside.path());
  // NOBODY: nobody's link to the folder outside. MINE: the door user's link to a folder that holds
  // nobody's link HOP to it. OWN: the door user's link to its own link to a plain folder.
  const auto plant = [&](const std::string& link, const fs::path& target, uid_t owner) {
    fs::create_symlink(target, dir_.path() / link);
    ASSERT_EQ(::lchown((dir_.path() / link).c_str(), owner, owner), 0);
  };
  fs::create_directories(dir_.path() / "chain");
  fs::create_directories(dir_.path() / "plain");
  plant("NOBODY", outside.path(), kNobody);
  plant("chain/HOP", outside.path(), kNobody);
  plant("MINE", dir_.path() / "chain/HOP", 0);
  plant("STEP", dir_.path() / "plain", 0);
  plant("OWN", "STEP", 0);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const char* folder : {"C:\\NOBODY", "C:\\MINE", "C:\\CHAIN\\HOP"}) {
      try {
        step.run(*files_, folder);
        ADD_FAILURE() << folder << ": went through";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), error_code::kPermissionDenied) << folder;
        EXPECT_NE(std::string(error.what()).find("link of another user (uid 65534)"),
                  std::string::npos)
            << error.what();
      }
    }
    EXPECT_FALSE(files_->Exists("C:\\NOBODY\\RACELOT.USR"));
    dir_.Write("plain/RACELOT.USR", "mine");
    EXPECT_EQ(CodeOf([&] { step.run(*files_, "C:\\OWN"); }), 0) << "the door's own chain";
  }
  EXPECT_EQ(testing::SnapshotOf(outside.path()), before);
}

// A FIFO, a folder or a socket where a file belongs is refused at once with error 75 naming what
// is there, by every step; nothing waits for a writer that never comes.
TEST_F(FilesTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  ::alarm(60); // a step that waits ends the run instead of holding it for ever
  ASSERT_EQ(::mkfifo((dir_.path() / "PIPE").c_str(), 0600), 0);
  fs::create_directories(dir_.path() / "FOLDER");
  const struct Step {
    const char* name;
    std::function<void(FileSystem&, const std::string&)> run;
  } steps[] = {
      {"read", [](FileSystem& f, const std::string& p) { f.ReadBytes(p); }},
      {"record read", [](FileSystem& f, const std::string& p) { f.ReadAt(p, 0, 46); }},
      {"size", [](FileSystem& f, const std::string& p) { f.Size(p); }},
      {"replace", [](FileSystem& f, const std::string& p) { f.WriteBytes(p, "n"); }},
      {"append", [](FileSystem& f, const std::string& p) { f.Append(p, "n"); }},
      {"record write", [](FileSystem& f, const std::string& p) { f.WriteAt(p, 0, "n"); }},
      {"copy", [](FileSystem& f, const std::string& p) { f.CopyFile(p, "C:\\COPY"); }},
  };
  for (const auto& [path, kind] : {std::pair{"C:\\PIPE", "a FIFO"}, {"C:\\FOLDER", "a folder"}}) {
    EXPECT_FALSE(files_->Exists(path));
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + " of " + kind);
      try {
        step.run(*files_, path);
        ADD_FAILURE() << "went through";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), error_code::kPathFileAccessError);
        EXPECT_NE(std::string(error.what()).find(std::string(kind) + " where a file belongs"),
                  std::string::npos)
            << error.what();
      }
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir_.path() / "PIPE"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "FOLDER"));
  EXPECT_FALSE(fs::exists(dir_.path() / "COPY"));
  ::alarm(0);
}

// A record file far longer than what it stores (an 18 GB file of holes) is refused at its first
// look, before a scan reads through gigabytes of nothing under the file's lock. A file with a
// small hole is a file like any other.
TEST_F(FilesTest, ASparseFileFarLongerThanItsDataIsRefused) {
  const std::string path = dir_.Write("RACELOT.USR", std::string(46, 'A'));
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{18} << 30), 0);
  EXPECT_EQ(CodeOf([&] { files_->Size("C:\\RACELOT.USR"); }), error_code::kPathFileAccessError);
  EXPECT_EQ(CodeOf([&] { files_->ReadAt("C:\\RACELOT.USR", 0, 46); }),
            error_code::kPathFileAccessError);
  ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
  EXPECT_EQ(files_->Size("C:\\RACELOT.USR"), 1 << 20);
  EXPECT_EQ(files_->ReadAt("C:\\RACELOT.USR", 0, 46), std::string(46, 'A'));
}

// A copy (the kept log) is never readable by more users than its original, whether it is new
// or replaces a wider file.
TEST_F(FilesTest, ACopyGetsNoPermissionItsOriginalLacks) {
  const std::string log = dir_.Write("RACELOT.LOG", "private");
  ::chmod(log.c_str(), 0600);
  files_->CopyFile("C:\\RACELOT.LOG", "C:\\RACELOT.LOG.1");
  EXPECT_EQ(fs::status(dir_.path() / "RACELOT.LOG.1").permissions(), fs::perms(0600));
  ::chmod((dir_.path() / "RACELOT.LOG.1").c_str(), 0644);
  files_->CopyFile("C:\\RACELOT.LOG", "C:\\RACELOT.LOG.1");
  EXPECT_EQ(fs::status(dir_.path() / "RACELOT.LOG.1").permissions(), fs::perms(0600));
  EXPECT_EQ(dir_.Read("RACELOT.LOG.1"), "private");
}

// A path is taken as written first: a case twin of a folder or a file never wins over the one
// written so. A twin of another user's gives way to the door user's own, also when it is the one
// spelled as written: start-up upper-cases the drop file's path, and a neighbour's upper-case
// twin must not win over the sysop's lower-case files.
TEST_F(FilesTest, CaseTwinsLoseToThePathAsWrittenAndToTheDoorUsersOwn) {
  dir_.Write("bbs/node1/door.sys", "sysop");
  dir_.Write("BBS/NODE1/DOOR.SYS", "twin");
  EXPECT_EQ(files_->ReadLines("C:\\bbs\\node1\\door.sys"), std::vector<std::string>{"sysop"});
  EXPECT_EQ(files_->ReadLines("C:\\BBS\\NODE1\\DOOR.SYS"), std::vector<std::string>{"twin"});
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a twin of another user needs root";
  }
  for (const char* twin : {"BBS", "BBS/NODE1", "BBS/NODE1/DOOR.SYS"}) {
    ASSERT_EQ(::lchown((dir_.path() / twin).c_str(), kNobody, kNobody), 0);
  }
  dir_.Write("Node1.cfg", "sysop");
  dir_.Write("NODE1.CFG", "twin");
  ASSERT_EQ(::chown((dir_.path() / "NODE1.CFG").c_str(), kNobody, kNobody), 0);
  const struct Case {
    const char* dos_path;
    const char* linux_path;
  } cases[] = {
      {"C:\\BBS\\NODE1\\DOOR.SYS", "bbs/node1/door.sys"},
      {"C:\\Bbs\\Node1\\Door.Sys", "bbs/node1/door.sys"},
      {"C:\\NODE1.CFG", "Node1.cfg"},
      {"C:\\node1.cfg", "Node1.cfg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_->Resolve(c.dos_path), (dir_.path() / c.linux_path).string()) << c.dos_path;
  }
  EXPECT_EQ(files_->ReadLines("C:\\BBS\\NODE1\\DOOR.SYS"), std::vector<std::string>{"sysop"});
  // With no twin of the door user's, another user's file as written is still the one.
  fs::remove(dir_.path() / "Node1.cfg");
  EXPECT_EQ(files_->ReadLines("C:\\NODE1.CFG"), std::vector<std::string>{"twin"});
}

// The sysop's own link of a bulletin into the BBS's folder keeps working: the file it names is
// replaced and the link stays.
TEST_F(FilesTest, TheDoorUsersOwnLinkIsFollowed) {
  TempDir bbs;
  bbs.Write("SCORES.TXT", "old");
  const fs::path link = dir_.path() / "RACELOT.BLT";
  fs::create_symlink(bbs.path() / "SCORES.TXT", link);
  files_->WriteBytes("C:\\RACELOT.BLT", "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(bbs.Read("SCORES.TXT"), "new");
  files_->Append("C:\\RACELOT.BLT", "er");
  EXPECT_EQ(bbs.Read("SCORES.TXT"), "newer");
}

// A writer killed between making its temporary file and renaming it leaves the file behind; the
// next writer of the same file takes it over or removes it. A live writer's temporary file
// (prepared, not yet put in place) is left alone and still goes in place afterwards. Names the
// door never makes, however many, are not looked at, and a hard link of a private file at a
// temporary name is never written through.
TEST_F(FilesTest, TheNextWriterTakesOverTheTemporaryFilesOfDeadWritersOnly) {
  dir_.Write("RACELOT.BUL", "old");
  auto other_node = MakeDosFileSystem(environment_);
  auto live = other_node->PrepareReplace("C:\\RACELOT.BUL", "live"); // takes the first name
  std::vector<std::string> left_alone = {".RACELOT.DAT.1.new", ".RACELOT.BUL.64.new",
                                         ".RACELOT.BUL.x.new"};
  for (int i = 0; i < 2000; ++i) {
    left_alone.push_back(".RACELOT.BUL.Ab" + std::to_string(10000 + i)); // the look of mkstemp
  }
  for (const std::string& name : left_alone) {
    dir_.Write(name, "not the door's");
  }
  dir_.Write(".RACELOT.BUL.3.new", "a dead writer's");
  dir_.Write(".RACELOT.BUL.7.new", "another dead writer's");
  const std::string secret = dir_.Write("private", "the door user's own");
  ASSERT_EQ(::link(secret.c_str(), (dir_.path() / ".RACELOT.BUL.1.new").c_str()), 0);
  left_alone.push_back(".RACELOT.BUL.1.new");

  files_->WriteBytes("C:\\RACELOT.BUL", "new");
  EXPECT_EQ(dir_.Read("RACELOT.BUL"), "new");
  EXPECT_FALSE(fs::exists(dir_.path() / ".RACELOT.BUL.3.new"));
  EXPECT_FALSE(fs::exists(dir_.path() / ".RACELOT.BUL.7.new"));
  EXPECT_TRUE(fs::exists(dir_.path() / ".RACELOT.BUL.0.new")) << "the live writer's";
  for (const std::string& name : left_alone) {
    ASSERT_TRUE(fs::exists(dir_.path() / name)) << name;
  }
  EXPECT_EQ(dir_.Read("private"), "the door user's own");

  live->Commit();
  live.reset();
  EXPECT_EQ(dir_.Read("RACELOT.BUL"), "live");
  EXPECT_FALSE(fs::exists(dir_.path() / ".RACELOT.BUL.0.new"));
}

// A folder the door may not write, its files writable: each file is rewritten in place and
// locked itself (there is no room for a lock file). The new content goes over the old before the
// file is cut to length, so that the file is never empty, and a write that fails (here the file
// size limit, as a full disk would) leaves the old content.
TEST_F(FilesTest, AFileInAFolderTheDoorMayNotWriteIsRewrittenInPlaceNeverEmptied) {
  const std::string old_text = "sixteen bytes ok";
  const std::string stable = dir_.Write("RACELOT.DAT", old_text);
  ::chmod(stable.c_str(), 0640);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(stable.c_str(), 65534, 65534), 0);
    ::chmod(dir_.path().c_str(), 0755); // root's: the door's user may enter, not write
  } else {
    ::chmod(dir_.path().c_str(), 0555);
  }
  struct Case {
    const char* name;
    std::string bytes;
    rlim_t size_limit;
    std::string expected;
  } cases[] = {
      {"shorter", "short", RLIM_INFINITY, "short"},
      {"longer", "a good deal longer than before", RLIM_INFINITY, "a good deal longer than before"},
      {"longer than the disk takes", std::string(64, 'x'), 16, "a good deal longer than before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int outcome = AsDoorUser([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {c.size_limit, c.size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto files = MakeDosFileSystem(environment_);
      try {
        const auto lock = files->Lock("C:\\RACELOT.DAT");
        files->WriteBytes("C:\\RACELOT.DAT", c.bytes);
      } catch (const RuntimeError&) {
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(outcome, c.size_limit == RLIM_INFINITY ? 0 : 1);
    EXPECT_EQ(dir_.Read("RACELOT.DAT"), c.expected);
  }
  struct stat info {};
  ASSERT_EQ(::stat(stable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"RACELOT.DAT"}) << "no lock or temporary file";
  ::chmod(dir_.path().c_str(), 0755);
}

// A sysop's tool run as root in a folder of the door's user: what it replaces keeps its owner
// and group, what it makes (lock files and folders too) gets the folder's, and a file of root's
// left by an older tool goes back to the folder's owner when written, so that the nodes can write
// them all.
TEST_F(FilesTest, AToolRunAsRootLeavesTheFilesToTheDoorFoldersOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root";
  }
  constexpr uid_t kDoorUser = 65534;
  constexpr gid_t kDoorGroup = 65534;
  constexpr gid_t kOtherGroup = 1;
  ASSERT_EQ(::chown(dir_.path().c_str(), kDoorUser, kDoorGroup), 0);
  const std::string stable = dir_.Write("RACELOT.DAT", "horses");
  ASSERT_EQ(::chown(stable.c_str(), kDoorUser, kOtherGroup), 0);
  dir_.Write("RACELOT.USR", "players"); // root's, from an older tool

  files_->Lock("C:\\RACELOT.DAT").reset();
  files_->WriteBytes("C:\\RACELOT.DAT", "new horses");
  files_->WriteBytes("C:\\RACELOT.BLT", "a new bulletin");
  files_->Append("C:\\KELVOR.ERR", "a new log line\r\n");
  files_->WriteAt("C:\\RACELOT.USR", 0, "P");
  files_->MakeFolder("C:\\LEAGUE\\OUT\\2");
  ASSERT_TRUE(files_->CreateNew("C:\\LEAGUE\\OUT\\2\\NODE.BSY", "busy", false));
  struct Case {
    const char* file;
    gid_t group;
  } cases[] = {
      {"RACELOT.DAT", kOtherGroup}, {".RACELOT.DAT.lock", kOtherGroup},
      {"RACELOT.BLT", kDoorGroup},  {"KELVOR.ERR", kDoorGroup},
      {"RACELOT.USR", kDoorGroup},  {"LEAGUE", kDoorGroup},
      {"LEAGUE/OUT/2", kDoorGroup}, {"LEAGUE/OUT/2/NODE.BSY", kDoorGroup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    struct stat info {};
    ASSERT_EQ(::stat((dir_.path() / c.file).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kDoorUser);
    EXPECT_EQ(info.st_gid, c.group);
  }
}

// Unflushed, a replacement is still whole or nothing for a reader, keeps the file's mode and
// leaves no temporary file. A reader that has the old file open reads it whole to its end, however
// many replacements follow (the old content is never written over), also while an earlier
// replacement is still held.
TEST_F(FilesTest, AnUnflushedReplacementGoesInPlaceWholeAtCommit) {
  dir_.Write("racelot.html", "old page");
  fs::permissions(dir_.path() / "racelot.html", fs::perms(0640));
  const int reader = ::open((dir_.path() / "racelot.html").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto replacement = files_->PrepareReplaceUnflushed("C:\\racelot.html", "new page");
  EXPECT_EQ(dir_.Read("racelot.html"), "old page");
  replacement->Commit();
  EXPECT_EQ(dir_.Read("racelot.html"), "new page");
  for (const std::string_view later : {"third page", "fourth page"}) {
    auto next = files_->PrepareReplaceUnflushed("C:\\racelot.html", later);
    next->Commit();
    EXPECT_EQ(dir_.Read("racelot.html"), later);
  }
  replacement.reset();
  char seen[32] = {};
  EXPECT_EQ(::pread(reader, seen, sizeof seen, 0), 8);
  EXPECT_EQ(std::string_view(seen), "old page");
  ::close(reader);
  EXPECT_EQ(fs::status(dir_.path() / "racelot.html").permissions(), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// An update that runs into other nodes' changes starts again from the file as they left it, and
// a change that gives nothing leaves the file alone.
TEST_F(FilesTest, ReplaceWhenUnchangedBuildsOnTheChangesOfOtherNodes) {
  files_->WriteBytes("C:\\COUNT.TXT", "0");
  auto other_node = MakeDosFileSystem(environment_);
  int calls = 0;
  const auto read = [&] { return files_->ReadBytes("C:\\COUNT.TXT"); };
  const bool written =
      ReplaceWhenUnchanged(*files_, "C:\\COUNT.TXT", read, [&](const std::string& current) {
        if (++calls <= 2) {
          // Another node adds 10 while this one works.
          other_node->WriteBytes("C:\\COUNT.TXT", std::to_string(std::stoi(current) + 10));
        }
        return std::optional<std::string>(std::to_string(std::stoi(current) + 1));
      });
  EXPECT_TRUE(written);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(files_->ReadBytes("C:\\COUNT.TXT"), "21");
  EXPECT_FALSE(ReplaceWhenUnchanged(*files_, "C:\\COUNT.TXT", read,
                                    [](const std::string&) { return std::nullopt; }));
  EXPECT_EQ(files_->ReadBytes("C:\\COUNT.TXT"), "21");
}

// A file whose lock was waited for long is busy: the nodes queued behind would change it before
// a round without the lock could end, so the whole step runs under the lock that was waited for,
// in one pass through the queue.
TEST_F(FilesTest, ReplaceWhenUnchangedOfABusyFileRunsUnderTheLockItWaitedFor) {
  files_->WriteBytes("C:\\COUNT.TXT", "0");
  struct CountingLocks final : ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    std::unique_ptr<FileLock> Lock(std::string_view p) override {
      ++locks;
      return inner().Lock(p);
    }
    std::atomic<int> locks{0};
  } counting(*files_);
  auto other_node = MakeDosFileSystem(environment_);
  // Held by another node until the wait is long enough for the guard to hear of it.
  struct LetGo final : LockWaitGuard {
    std::unique_ptr<FileLock> held;
    void Waiting(const LockWait& /*wait*/) override { held.reset(); }
  } let_go;
  let_go.held = other_node->Lock("C:\\COUNT.TXT");
  files_->SetLockWaitGuard(&let_go);
  ReplaceWhenUnchanged(
      counting, "C:\\COUNT.TXT", [&] { return counting.ReadBytes("C:\\COUNT.TXT"); },
      [](const std::string& current) {
        return std::optional<std::string>(std::to_string(std::stoi(current) + 1));
      });
  EXPECT_EQ(files_->ReadBytes("C:\\COUNT.TXT"), "1");
  EXPECT_EQ(counting.locks, 1);
}

// The mail-folder calls: listing, folders, removal, renaming and the exclusive, private create
// that a signing key and a mailer's busy flag need.
TEST_F(FilesTest, FolderCallsListMakeRemoveMoveAndCreateOnlyWhatIsNew) {
  EXPECT_TRUE(files_->ListFolder("C:\\INBOUND").empty());
  files_->MakeFolder("C:\\INBOUND\\BAD");
  files_->MakeFolder("C:\\inbound\\bad"); // there already, found case-blind
  dir_.Write("INBOUND/b.pkt", "2");
  dir_.Write("INBOUND/A.PKT", "1");
  EXPECT_EQ(files_->ListFolder("C:\\inbound"), (std::vector<std::string>{"A.PKT", "b.pkt"}));

  files_->Move("C:\\INBOUND\\A.PKT", "C:\\INBOUND\\BAD\\A.PKT");
  files_->Move("C:\\INBOUND\\B.PKT", "C:\\INBOUND\\BAD\\A.PKT"); // replaces
  EXPECT_EQ(dir_.Read("INBOUND/BAD/A.PKT"), "2");
  EXPECT_TRUE(files_->Remove("C:\\INBOUND\\BAD\\A.PKT"));
  EXPECT_FALSE(files_->Remove("C:\\INBOUND\\BAD\\A.PKT"));
  EXPECT_NE(CodeOf([&] { files_->Move("C:\\GONE", "C:\\ELSE"); }), 0);

  EXPECT_EQ(files_->PermissionBits("C:\\KEY"), -1);
  EXPECT_TRUE(files_->CreateNew("C:\\KEY", "secret", true));
  EXPECT_FALSE(files_->CreateNew("C:\\KEY", "other", true));
  EXPECT_EQ(dir_.Read("KEY"), "secret");
  EXPECT_EQ(files_->PermissionBits("C:\\KEY"), 0600);
}

// A file that the mail-folder calls remove, move or make anew is the name itself: a link there is
// removed or moved as the link, never what it names. Another user's link where a file is to be
// made anew is refused with error 70 naming it, and has the permission bits of no file.
TEST_F(FilesTest, FolderCallsTakeALinkAtTheFileForItselfNeverForWhatItNames) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  for (const uid_t owner : {kNobody, uid_t{0}}) {
    SCOPED_TRACE("links of uid " + std::to_string(owner));
    TempDir outside;
    ::chmod(outside.Write("precious", "keep me").c_str(), 0640);
    const auto before = testing::SnapshotOf(outside.path());
    const auto plant = [&](const std::string& name) {
      fs::create_symlink(outside.path() / "precious", dir_.path() / name);
      ASSERT_EQ(::lchown((dir_.path() / name).c_str(), owner, owner), 0);
    };
    plant("A.PKT");
    EXPECT_TRUE(files_->Remove("C:\\A.PKT"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.path() / "A.PKT")));
    plant("B.PKT");
    files_->Move("C:\\B.PKT", "C:\\C.PKT");
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "C.PKT"));
    EXPECT_TRUE(files_->Remove("C:\\C.PKT"));
    plant("D.BSY");
    if (owner == kNobody) {
      try {
        files_->CreateNew("C:\\D.BSY", "busy", false);
        ADD_FAILURE() << "made through another user's link";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), error_code::kPermissionDenied);
        EXPECT_NE(std::string(error.what()).find("D.BSY is a link of another user"),
                  std::string::npos)
            << error.what();
      }
      EXPECT_EQ(files_->PermissionBits("C:\\D.BSY"), -1);
    } else {
      EXPECT_FALSE(files_->CreateNew("C:\\D.BSY", "busy", false)) << "something is there";
      EXPECT_EQ(files_->PermissionBits("C:\\D.BSY"), 0640) << "the file it names";
    }
    fs::remove(dir_.path() / "D.BSY");
    EXPECT_EQ(testing::SnapshotOf(outside.path()), before);
  }
}

} // namespace
} // namespace platform
