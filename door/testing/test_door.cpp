// The door on the test doubles.
#include "door/testing/test_door.h"

namespace door::testing {

// Members initialise in the order the header declares them, so `dir` and `environment` must stay
// above `files`, and `files` above `door`. With options.files set, the door gets that one, while
// the `files` member is still built and holds the real file system.
TestDoor::TestDoor(const TestDoorOptions& options)
    : clock(options.start),
      files(platform::MakeDosFileSystem(environment, options.folder.empty() ? dir.path().string()
                                                                            : options.folder)),
      door{{},          console,   options.keyboard != nullptr ? *options.keyboard : keyboard,
           link,        clock,     options.files != nullptr ? *options.files : *files,
           environment, processes, system_log,
           nullptr} {
  session.time.MinutesLeft = options.minutes_left;
  session.time.LogonMinutesLeft = options.minutes_left;
  if (options.minutes_left > 0) {
    // Minutes since midnight: the default start of 14:05:09 gives 14 * 60 + 5 = 845, the seconds
    // dropped.
    session.time.StartMinute = session.time.LogonMinute =
        options.start.hour * 60 + options.start.minute;
  }
  // The time fields above are set for either kind of session; returning here leaves the link
  // unopened.
  if (!options.remote_caller) {
    return;
  }
  session.terminal.CursorRow = 1;
  session.terminal.CursorCol = 1;
  session.terminal.AnsiDetected = true;
  session.terminal.ColorOn = true;
  session.terminal.LocalDisplay = true;
  session.connection.ConnectRate = "38400";
  session.terminal.CrLf = "\r\n";
  session.terminal.EscChar = "\x1b";
  session.terminal.SpaceChar = " ";
  link.Open({});
}

std::unique_ptr<TestDoor> MakeTestDoor(const TestDoorOptions& options) {
  return std::make_unique<TestDoor>(options);
}

} // namespace door::testing
