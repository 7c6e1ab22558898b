// A door wired to test doubles: headless console, scripted keyboard, recording link, a clock the
// test controls, real files in a temporary folder of its own (relative names are taken from it;
// the process's working directory is left alone). For the unit tests of every door library, the
// game's tests, the fuzz targets, the benchmarks and the stress test.
#pragma once

#include "door/terminal/door.h"
#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <memory>
#include <string>

namespace door::testing {

struct TestDoorOptions {
  // Where the clock starts.
  platform::LocalTime start = {1994, 1, 28, 14, 5, 9};
  // A remote ANSI colour caller on an open link, with the local display on; off, the session
  // is a fresh record and the link closed.
  bool remote_caller = true;
  // The caller's minutes left, at logon and now; with any, the caller logged on when the clock
  // starts, so that the time guard lets the caller type.
  int minutes_left = 0;
  // Doubles the test brings in place of the door's own: a keyboard of its own, a file system
  // that wraps the real one (a spy, a fault injector).
  platform::Keyboard* keyboard = nullptr;
  platform::FileSystem* files = nullptr;
  // Relative names are taken from this folder in place of the door's own temporary one ("." for
  // the current directory of a child process that moved there itself).
  std::string folder{};
};

struct TestDoor {
  explicit TestDoor(const TestDoorOptions& options = {});

  platform::testing::TempDir dir;
  platform::testing::FakeClock clock;
  platform::HeadlessConsole console;
  platform::testing::ScriptedKeyboard keyboard{clock};
  platform::testing::RecordingLink link{clock};
  platform::MapEnvironment environment;
  platform::testing::FakeProcesses processes;
  platform::testing::RecordingSystemLog system_log;
  // The real file system, rooted at `dir`.
  std::unique_ptr<platform::FileSystem> files;
  Door door;
  SessionInfo& session = door.session;
};

// For a caller that needs the door on the heap: one fresh door per fuzz input or benchmark run.
std::unique_ptr<TestDoor> MakeTestDoor(const TestDoorOptions& options = {});

} // namespace door::testing
