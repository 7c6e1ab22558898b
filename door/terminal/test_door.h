// A door wired to test doubles: headless console, scripted keyboard, recording link, a clock the
// test controls, real files in a temporary folder. For the unit tests of every door library.
#pragma once

#include "door/terminal/door.h"
#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <filesystem>
#include <memory>

namespace door::testing {

struct TestDoor {
  platform::testing::TempDir dir;
  platform::testing::FakeClock clock;
  platform::HeadlessConsole console;
  platform::testing::ScriptedKeyboard keyboard{clock};
  platform::testing::RecordingLink link{clock};
  platform::MapEnvironment environment;
  platform::testing::FakeProcesses processes;
  std::unique_ptr<platform::FileSystem> files = platform::MakeDosFileSystem(environment);
  Door door{{}, console, keyboard, link, clock, *files, environment, processes, nullptr};
  SessionInfo& session = door.session;

  // A remote ANSI colour caller on an open link, with the local display on.
  TestDoor() {
    session.CursorRow = 1;
    session.CursorCol = 1;
    session.AnsiDetected = true;
    session.ColorOn = true;
    session.LocalDisplay = true;
    session.ConnectRate = "38400";
    session.CrLf = "\r\n";
    session.EscChar = "\x1b";
    session.SpaceChar = " ";
    link.Open({});
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Never throws: a folder the process may no longer enter stays as it is.
  ~TestDoor() {
    std::error_code ignored;
    std::filesystem::current_path(previous_dir_, ignored);
  }

private:
  std::filesystem::path previous_dir_;
};

} // namespace door::testing
