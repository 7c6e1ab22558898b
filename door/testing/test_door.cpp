// The door on the test doubles.
#include "door/testing/test_door.h"

namespace door::testing {

TestDoor::TestDoor(const TestDoorOptions& options)
    : clock(options.start),
      files(platform::MakeDosFileSystem(environment, options.folder.empty() ? dir.path().string()
                                                                            : options.folder)),
      door{{},          console,   options.keyboard != nullptr ? *options.keyboard : keyboard,
           link,        clock,     options.files != nullptr ? *options.files : *files,
           environment, processes, nullptr} {
  session.MinutesLeft = options.minutes_left;
  session.LogonMinutesLeft = options.minutes_left;
  if (!options.remote_caller) {
    return;
  }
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
}

std::unique_ptr<TestDoor> MakeTestDoor(const TestDoorOptions& options) {
  return std::make_unique<TestDoor>(options);
}

} // namespace door::testing
