// Forty sysops' `racelot-stable add` at once, each in a process of its own, against one stable
// file that every add replaces whole: no add that reports success is lost. Where the lock file
// is one the tool's user may not open, every add is refused with error 70 naming it, rather than
// going ahead under a lock on the file it then replaces.
#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/testing/fakes.h"
#include "tools/stable_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kAdds = 40;
constexpr uid_t kNobody = 65534;

// Exit codes of an add's process.
constexpr int kAdded = 0;
constexpr int kRefusedNamingTheLock = 10;
constexpr int kOtherFailure = 11;

std::string HorseName(int i) {
  return "Stress Horse " + std::to_string(i);
}

int CountOf(const std::string& stable, const std::string& name) {
  int count = 0;
  for (std::size_t at = 0; at + game::kHorseRecordSize <= stable.size();
       at += game::kHorseRecordSize) {
    if (stable.compare(at, name.size(), name) == 0 && stable[at + name.size()] == ' ') {
      ++count;
    }
  }
  return count;
}

TEST(StableAdds, FortyAtOnceLoseNothing) {
  struct Case {
    const char* name;
    bool companion_closed; // a lock file the tool's user may not open
  } cases[] = {
      {"the lock file open to the tool's user", false},
      {"a lock file the tool's user may not open", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    {
      platform::MapEnvironment environment;
      const auto files = platform::MakeDosFileSystem(environment);
      std::ostringstream out, err;
      const std::string source = dir.Write("horses.txt", "One | a | | 0\nTwo | a | | 0\n"
                                                         "Three | a | | 0\nFour | a | | 0\n"
                                                         "Five | a | | 0\n");
      ASSERT_EQ(
          tools::RunStableTool({"-d", dir.path().string(), "create", source}, out, err, *files), 0)
          << err.str();
    }
    const fs::path stable = dir.path() / "RACELOT.DAT";
    const fs::path companion = dir.path() / ".RACELOT.DAT.lock";
    const bool root = ::geteuid() == 0;
    if (root) {
      // The adds run as nobody, the stable file is theirs, the lock file stays root's.
      ASSERT_EQ(::chown(stable.c_str(), kNobody, kNobody), 0);
      if (!c.companion_closed) {
        ASSERT_EQ(::chown(companion.c_str(), kNobody, kNobody), 0);
      }
    } else if (c.companion_closed) {
      ::chmod(companion.c_str(), 0);
    }

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> adds;
    for (int i = 0; i < kAdds; ++i) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        if (root && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                     ::setresuid(kNobody, kNobody, kNobody) != 0)) {
          ::_exit(kOtherFailure);
        }
        char start = 0;
        (void)!::read(go[0], &start, 1); // all at once
        platform::MapEnvironment environment;
        const auto files = platform::MakeDosFileSystem(environment);
        std::ostringstream out, err;
        const int code = tools::RunStableTool(
            {"-d", dir.path().string(), "add", HorseName(i) + " | Stress | | 0"}, out, err, *files);
        if (code == 0) {
          ::_exit(kAdded);
        }
        ::_exit(err.str().find(companion.string()) != std::string::npos ? kRefusedNamingTheLock
                                                                        : kOtherFailure);
      }
      adds.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]); // the end of file starts them all

    int added = 0;
    for (int i = 0; i < kAdds; ++i) {
      int status = 0;
      ::waitpid(adds[static_cast<std::size_t>(i)], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const int outcome = WEXITSTATUS(status);
      EXPECT_EQ(outcome, c.companion_closed ? kRefusedNamingTheLock : kAdded) << HorseName(i);
      if (outcome == kAdded) {
        ++added;
      }
    }
    const std::string stable_after = dir.Read("RACELOT.DAT");
    for (int i = 0; i < kAdds; ++i) {
      EXPECT_EQ(CountOf(stable_after, HorseName(i)), c.companion_closed ? 0 : 1) << HorseName(i);
    }
    EXPECT_EQ(stable_after.size() / game::kHorseRecordSize, static_cast<std::size_t>(5 + added));
    ::chmod(companion.c_str(), 0600);
  }
}

} // namespace
