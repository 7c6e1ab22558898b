// The DOS file layer against real files in a temporary folder.
#include "platform/files.h"

#include "platform/environment.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Gives the code of the RuntimeError the action throws, or 0 when it throws nothing, so an
// expected failure that does not happen shows up as 0 against the code in the check. Any other
// exception passes through and fails the test.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return 0;
}

// A new folder, environment and file system for each test. Members are destroyed in reverse order,
// so files_ goes before the environment and the folder it was made for.
class FilesTest : public ::testing::Test {
protected:
  FilesTest() {
    // Drive C is the temporary folder itself: C:\T.TXT is the T.TXT that dir_.Write and dir_.Read
    // see.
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
  // Parts that exist take their spelling from the disk, and from the first missing part on the
  // name stays as given: Pcb/Node1 is found, NEW\RACELOT.USR is kept. Doubled and trailing
  // backslashes drop out, and a Linux path may be mixed with DOS separators.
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
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before the temporary folder goes away.
  const auto previous = fs::current_path();
  fs::current_path(dir_.path() / "work");
  EXPECT_TRUE(files_->Exists("KELVOR.ERR"));
  // Has to land in the existing kelvor.err. A second file in capitals would leave the lower-case
  // one with "old" alone.
  files_->Append("KELVOR.ERR", "new\r\n");
  files_->WriteLines(".\\SUB.TXT", {"s"});
  fs::current_path(previous);
  EXPECT_EQ(dir_.Read("work/kelvor.err"), "old\r\nnew\r\n");
  EXPECT_EQ(dir_.Read("work/SUB.TXT"), "s\r\n");
}

TEST_F(FilesTest, ARootedFileSystemTakesRelativePathsFromItsRoot) {
  dir_.Write("Work/Kelvor.err", "old\r\n");
  // The root is given with a trailing slash, yet the resolved path below has a single one.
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
  // Exists answers false for the same unmapped drive that makes Resolve throw.
  EXPECT_FALSE(files_->Exists("D:\\BBS\\DOOR.SYS"));
}

TEST_F(FilesTest, ReadsEveryLineEndAndStopsAtCtrlZ) {
  // A last line without a line end still counts, an empty line in the middle is kept, and Ctrl-Z
  // ends the text without adding a line: "two\r\n" and "two" before it both give just "two".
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
  // The line end after "second" does not start a third, empty line, so the end is reached here and
  // one more read is an error.
  EXPECT_TRUE(input->AtEnd());
  EXPECT_EQ(CodeOf([&] { input->ReadLine(); }), error_code::kInputPastEnd);
}

TEST_F(FilesTest, ReplacingWritesCrLfKeepsTheModeAndLeavesNoTemporaryFile) {
  // The old content is 30 bytes and the new one 14, so a tail left from the old file would show in
  // the comparison.
  const std::string path = dir_.Write("SCORES.TXT", "old contents that are longer\r\n");
  ::chmod(path.c_str(), 0640);
  files_->WriteLines("C:\\scores.txt", {"one", "", "three"});
  EXPECT_EQ(dir_.Read("SCORES.TXT"), "one\r\n\r\nthree\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // The length is given because the data starts with a NUL, where a plain literal would end. Bytes
  // come back as they went in: neither Ctrl-Z nor CR LF means anything here.
  files_->WriteBytes("C:\\DATA.BIN", std::string("\0\x1a\r\n", 4));
  EXPECT_EQ(files_->ReadBytes("C:\\DATA.BIN"), std::string("\0\x1a\r\n", 4));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order. The listing includes names that start with a dot, so
  // a leftover temporary file would appear as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DATA.BIN", "SCORES.TXT"}));
}

TEST_F(FilesTest, WriteAtChangesRecordsInPlaceAndAppendGrows) {
  // Writing at 4 in a missing file creates it, and the gap before the record, bytes 0 to 3, reads
  // as zeros.
  files_->WriteAt("C:\\RECORDS.DAT", 4, "BB");
  EXPECT_EQ(files_->ReadBytes("C:\\RECORDS.DAT"), std::string("\0\0\0\0BB", 6));
  // Only the four bytes written change; the file is not cut after them, so "BB" stays.
  files_->WriteAt("C:\\records.dat", 0, "AAAA");
  EXPECT_EQ(files_->ReadBytes("C:\\RECORDS.DAT"), "AAAABB");
  EXPECT_EQ(files_->Size("C:\\RECORDS.DAT"), 6);
  EXPECT_EQ(files_->Size("C:\\MISSING.DAT"), -1);
  EXPECT_EQ(files_->Size("C:\\NODIR\\MISSING.DAT"), -1);

  EXPECT_EQ(files_->ReadAt("C:\\records.dat", 2, 3), "AAB");
  // Two bytes are left from offset 4, so 100 asked for gives 2; at offset 6, the size, the result
  // is empty and no error.
  EXPECT_EQ(files_->ReadAt("C:\\RECORDS.DAT", 4, 100), "BB");
  EXPECT_EQ(files_->ReadAt("C:\\RECORDS.DAT", 6, 10), "");
  // Size reports a missing file as -1, but reading one throws.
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
  // Root passes the permission checks, so the refusals expected below would not come.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not apply to root";
  }
  const std::string path = dir_.Write("LOCKED.TXT", "x");
  ::chmod(path.c_str(), 0);
  EXPECT_EQ(CodeOf([&] { files_->ReadBytes("C:\\LOCKED.TXT"); }), error_code::kPermissionDenied);
  EXPECT_FALSE(files_->Exists("C:\\LOCKED.TXT"));
  // The file is made before the folder loses its write permission, since no name can be added
  // afterwards.
  dir_.Write("RO/DOOR.SYS", "old\r\n");
  ::chmod((dir_.path() / "RO").c_str(), 0555);
  // A new name needs an entry in the folder, so there is no existing file to rewrite in place and
  // the write is refused.
  EXPECT_EQ(CodeOf([&] { files_->WriteLines("C:\\RO\\NEW.TXT", {"x"}); }),
            error_code::kPermissionDenied);
  // A writable file in a directory the door may not change is still written back.
  files_->WriteLines("C:\\RO\\DOOR.SYS", {"new"});
  EXPECT_EQ(dir_.Read("RO/DOOR.SYS"), "new\r\n");
  ::chmod((dir_.path() / "RO").c_str(), 0755);
}

TEST(ErrorCodeFromErrno, MapsToCodesOfTheErrorTable) {
  // The codes are written out as numbers, so a changed constant would show here.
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
  // The counter must exist before the threads start, as each round begins by reading its first
  // line.
  files_->WriteLines("C:\\COUNT.TXT", {"0"});
  constexpr int kRounds = 200;
  auto node = [&](const char* spelling) {
    auto files = MakeDosFileSystem(environment_);
    for (int i = 0; i < kRounds; ++i) {
      // Held to the end of the round, over both the read and the write. The two threads spell the
      // name differently and must still get the same lock.
      auto lock = files->Lock(spelling);
      const int value = std::stoi(files->ReadLines(spelling).at(0));
      files->WriteLines(spelling, {std::to_string(value + 1)});
    }
  };
  std::thread first(node, "C:\\COUNT.TXT");
  std::thread second(node, "c:\\count.txt");
  first.join();
  second.join();
  // 2 threads of 200 rounds make 400. Had both read 7 and both written 8, one increment would be
  // gone and the total short.
  EXPECT_EQ(files_->ReadLines("C:\\COUNT.TXT"), std::vector<std::string>{"400"});
}

TEST_F(FilesTest, LockIsReleasedWhenTheHolderGoesAway) {
  std::atomic<bool> acquired{false};
  // The file is never created: a name can be locked without it, and the Exists check below shows
  // that locking does not make it.
  auto held = files_->Lock("C:\\RACELOT.USR");
  std::thread other([&] {
    auto files = MakeDosFileSystem(environment_);
    auto lock = files->Lock("C:\\RACELOT.USR");
    acquired = true;
  });
  // Reading the locked file inside the section must not drop the lock.
  files_->Size("C:\\RACELOT.USR");
  EXPECT_FALSE(files_->Exists("C:\\RACELOT.USR"));
  // Time for the other thread to reach Lock and, had the lock been dropped, to set the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  // Must come before the join, which would otherwise wait for a thread that is itself waiting for
  // this lock.
  held.reset();
  other.join();
  EXPECT_TRUE(acquired);
}

} // namespace
} // namespace platform
