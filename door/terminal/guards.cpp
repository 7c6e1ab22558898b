// The session guards: keyboard inactivity, the caller's time limit, the idle refresh of the
// serial port and the lost carrier, at a prompt and while a send waits for the caller's line.
// They end the session by throwing SessionEnd, which the top level turns into the door's exit.
// Also the door's fixed pause, WaitSeconds.
#include "door/terminal/guards.h"
#include "door/terminal/guards_internal.h"

#include "door/terminal/input.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "door/terminal/time_warning.h"
#include "platform/clock.h"

#include <string>

namespace door {

namespace {

constexpr int kDefaultKeyTimeout = 300;
// How long the closing words of an ending session may wait for a line that takes nothing.
constexpr std::int64_t kClosingGraceMs = 10000;

int KeyTimeoutSeconds(SessionInfo& s) {
  if (s.time.KeyTimeout < 60) {
    s.time.KeyTimeout = kDefaultKeyTimeout;
  }
  return s.time.KeyTimeout;
}

[[noreturn]] void TimeExpired(Door& door) {
  NewLines(door, 1);
  Show(door, "Sorry, but your time has expired!",
       {.fg = 12, .bg = 0, .beep = true, .row = 0, .col = 0, .newline = true, .centre = true});
  throw SessionEnd{EndReason::kTime};
}

// "Keyboard timeout after 5.0 minutes . . .": minutes with a leading blank, then the remainder
// in hundredths of a minute without one.
std::string TimeoutMessage(int key_timeout) {
  return "Keyboard timeout after " + std::to_string(key_timeout / 60) + "." +
         std::to_string(key_timeout % 60 * 100 / 60) + " minutes . . .";
}

bool InRefreshWindow(std::int32_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// The settings the link was opened with at start; rebuilt from the session should start-up not
// have kept them.
platform::LinkSettings StartLinkSettings(const SessionInfo& s) {
  return s.connection.OpenedLinkSettings.rate.empty() ? LinkSettingsFor(s)
                                                      : s.connection.OpenedLinkSettings;
}

// Closes and re-opens the caller's link with the settings it was opened with at start, so that a
// port left in a bad state by the BBS or the modem is set up afresh while the caller sits idle.
void RefreshPort(Door& door) {
  SessionInfo& s = door.session;
  s.connection.CarrierEventArmed = false;
  door.link.Close();
  WaitSeconds(door, 2);
  const int status = door.link.Open(StartLinkSettings(s));
  if (s.connection.UseFossil) {
    s.connection.FossilStatus = status;
    if (s.connection.FossilStatus != platform::kFossilPresent) {
      ClearScreen(door, 0);
      Show(
          door, "Fossil driver not initialized!",
          {.fg = 12, .bg = 0, .blink = true, .row = 10, .col = 1, .newline = true, .centre = true});
      WaitSeconds(door, 5);
      throw SessionEnd{EndReason::kNoFossil};
    }
  }
  if (door.link.CarrierLost()) {
    CarrierLostExit(door);
  }
  s.connection.CarrierEventArmed = true;
  s.connection.LocalMode = false;
}

} // namespace

void TimeGuard(Door& door, std::int32_t& last_key_second) {
  SessionInfo& s = door.session;
  if (last_key_second < 1) {
    last_key_second = SecondsOfDay(door);
  }
  // Negative after midnight: the caller is then not timed out until the next key.
  const std::int32_t idle = SecondsOfDay(door) - last_key_second;
  if (idle > KeyTimeoutSeconds(s)) {
    NewLines(door, 2);
    Show(door, TimeoutMessage(s.time.KeyTimeout),
         {.fg = 12, .bg = 0, .beep = true, .row = 0, .col = 0, .newline = true, .centre = true});
    WaitSeconds(door, 3);
    throw SessionEnd{EndReason::kIdle};
  }
  if (s.time.MinutesLeft < 2) {
    TimeExpired(door);
  }
  WarnOfTimeLeft(door);
  door.screen().SetCursor(s.terminal.CursorRow, s.terminal.CursorCol);
  const bool local_session = s.connection.ConnectRate == "LOCAL" && s.connection.LocalMode;
  if (InRefreshWindow(idle) && !local_session) {
    RefreshPort(door);
  }
}

void CarrierLostExit(Door& door) {
  SessionInfo& s = door.session;
  // Nobody is listening any more: nothing below may deliver the carrier loss a second time.
  s.connection.CarrierLostRunning = true;
  s.connection.CarrierEventArmed = false;
  if (s.terminal.LocalDisplay) {
    ClearScreen(door, 0);
    auto& screen = door.screen();
    screen.SetCursor(10, 20);
    screen.SetColour(12, 0);
    screen.WritePlain("Carrier lost ...");
    screen.SetColour(11, 0);
    screen.WritePlain(" Loading " + s.names.BbsName);
    screen.WritePlain("\r\n");
    door.console.Refresh();
  }
  throw SessionEnd{EndReason::kCarrier};
}

bool GuardBlockedSend(Door& door, std::int64_t still_ms) {
  SessionInfo& s = door.session;
  if (!s.connection.CarrierEventArmed || s.connection.CarrierLostRunning) {
    if (still_ms < kClosingGraceMs) {
      return false;
    }
    door.link.Close();
    return true;
  }
  // Taking nothing for as long as typing nothing would end the session: the caller has gone.
  if (still_ms > 1000LL * KeyTimeoutSeconds(s)) {
    door.link.Close();
    CarrierLostExit(door);
  }
  CountMinutes(door, door.clock.Now());
  if (s.time.MinutesLeft < 2) {
    // Nobody reads the line: the message goes to the local screen only.
    door.link.Close();
    TimeExpired(door);
  }
  return false;
}

void GuardLockWait(Door& door, const platform::LockWait& wait) {
  SessionInfo& s = door.session;
  if (!s.connection.CarrierEventArmed || s.connection.CarrierLostRunning) {
    if (wait.waited_ms >= kClosingGraceMs) {
      platform::GiveUpLockWait(wait);
    }
    return;
  }
  const auto note = [&] {
    s.visit.LogNotes.push_back("waited for " + platform::DescribeLockWait(wait));
  };
  if (!s.connection.LocalMode && door.link.CarrierLost()) {
    note();
    CarrierLostExit(door);
  }
  CountMinutes(door, door.clock.Now());
  if (s.time.MinutesLeft < 2) {
    note();
    TimeExpired(door);
  }
  if (wait.waited_ms > 1000LL * KeyTimeoutSeconds(s)) {
    NewLines(door, 1);
    Show(door, "Sorry, the game's files are busy. Please try again later!",
         {.fg = 12, .bg = 0, .beep = true, .row = 0, .col = 0, .newline = true, .centre = true});
    platform::GiveUpLockWait(wait);
  }
}

void SessionLockWait::Waiting(const platform::LockWait& wait) {
  GuardLockWait(door_, wait);
}

void WaitSeconds(Door& door, int seconds) {
  if (seconds <= 0) {
    return;
  }
  // 18 changes of the PC's timer tick (18.2 a second) make one of the door's seconds.
  const std::int64_t target = platform::TickCount(door.clock) + 18LL * seconds;
  // What the door sent before the pause reaches the caller before it.
  if (!door.session.connection.LocalMode) {
    LinkSend(door, {});
  }
  for (;;) {
    const std::int64_t now_tick = platform::TickCount(door.clock);
    if (now_tick >= target) {
      return;
    }
    // The first millisecond at which the tick count reaches the target.
    const std::int64_t target_ms = (target * 10000 + 181) / 182;
    const std::int64_t wait_ms = target_ms - door.clock.MonotonicMs();
    door.clock.SleepMs(wait_ms > 0 ? wait_ms : 1);
  }
}

platform::LinkSettings LinkSettingsFor(const SessionInfo& s) {
  platform::LinkSettings settings;
  settings.rate = s.connection.ConnectRate;
  settings.port = s.connection.ComPort;
  settings.irq = s.connection.Irq;
  if (s.connection.UseFossil) {
    settings.backend = platform::LinkBackend::kFossil;
  } else if (s.connection.DropFileKind == kDoor32SysKind && s.connection.SocketHandle >= 0) {
    settings.backend = platform::LinkBackend::kSocket;
    settings.port = s.connection.SocketHandle;
  } else {
    settings.backend = platform::LinkBackend::kUart;
  }
  return settings;
}

} // namespace door
