// A neighbour who may write the door's folder (another BBS user's program, a shared upload
// folder) plants links of their own at the files the door writes, pointing at a file of theirs
// or of the system. The door never writes through them: the bulletins, the error log and the drop
// file become plain files in the door's folder, a lock companion that is such a link stops the
// step with error 70, and the files the links point at stay as they were.
#include "door/session/door_exit.h"
#include "door/session/drop_files.h"
#include "door/session/session_log.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct HostileFolder {
  platform::testing::TempDir door_folder;
  platform::testing::TempDir elsewhere;
  fs::path previous = fs::current_path();
  HostileFolder() { fs::current_path(door_folder.path()); }
  ~HostileFolder() { fs::current_path(previous); }

  // A link owned by nobody at `name`, to a file of the same name elsewhere.
  void PlantLink(const std::string& name) {
    elsewhere.Write(name, "keep me");
    const fs::path link = door_folder.path() / name;
    fs::create_symlink(elsewhere.path() / name, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
  }
};

class HostileLinks : public ::testing::Test {
protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "giving a link to another user needs root";
    }
  }
};

TEST_F(HostileLinks, TheBulletinsTheErrorLogAndTheDropFileBecomePlainFilesOfTheFolder) {
  HostileFolder folder;
  const std::vector<std::string> planted = {"RACELOT.BLT", "RACELOTG.BLT", "KELVOR.ERR",
                                            "DOOR.SYS"};
  for (const std::string& name : planted) {
    folder.PlantLink(name);
  }
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  stress::NodeSession node(*files, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 3u);
  node.door.session.connection.DropFilePath = "DOOR.SYS";
  node.door.session.connection.DropFileKind = door::kDoorSysKind;

  node.game.state.Cash = 1200;
  game::ViewScores(node.game);
  door::DoorError(node.door, 57, 1, "hostile links");
  door::WriteDropFile(node.door);

  for (const std::string& name : planted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(folder.elsewhere.Read(name), "keep me");
    const fs::path written = folder.door_folder.path() / name;
    EXPECT_FALSE(fs::is_symlink(written));
    EXPECT_GT(fs::file_size(written), 0u);
  }
  EXPECT_NE(folder.door_folder.Read("RACELOT.BLT").find("Ann Lee"), std::string::npos);
  EXPECT_NE(folder.door_folder.Read("KELVOR.ERR").find("57"), std::string::npos);
}

// In a sticky folder (mode 1777) such a link refuses the logs' open with EACCES rather than
// ELOOP; the logs replace it all the same.
TEST_F(HostileLinks, InAStickyFolderTheLogsReplaceTheLinksToo) {
  HostileFolder folder;
  fs::permissions(folder.door_folder.path(), fs::perms::all | fs::perms::sticky_bit);
  const std::vector<std::string> logs = {"KELVOR.ERR", "RACELOT.LOG"};
  for (const std::string& name : logs) {
    folder.PlantLink(name);
  }
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  stress::NodeSession node(*files, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 3u);
  door::DoorError(node.door, 57, 1, "hostile links");
  door::AppendSessionLog(node.door, door::VisitEndFor(door::EndReason::kQuit), 2);

  for (const std::string& name : logs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(folder.elsewhere.Read(name), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder.door_folder.path() / name));
  }
  EXPECT_NE(folder.door_folder.Read("KELVOR.ERR").find("57"), std::string::npos);
  EXPECT_NE(folder.door_folder.Read("RACELOT.LOG").find("end=quit"), std::string::npos);
  EXPECT_TRUE(node.test_door->system_log.entries.empty());
}

TEST_F(HostileLinks, ALockCompanionThatIsSuchALinkStopsTheStepWithError70) {
  HostileFolder folder;
  folder.PlantLink(".RACELOT.USR.lock");
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  stress::NodeSession node(*files, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 3u);
  try {
    game::PlayerLogIn(node.game);
    FAIL() << "the log-in went through the link";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.code(), platform::error_code::kPermissionDenied);
    EXPECT_NE(std::string(error.what()).find("is a link of another user (uid 65534)"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(folder.elsewhere.Read(".RACELOT.USR.lock"), "keep me");
}

} // namespace
