// Door start-up: turns the way the BBS started the door (command tail, configuration file,
// environment, drop file) into the filled session record, draws the first status line and opens
// the link. Until the link is open everything goes to the local screen only, so the messages of
// start-up are written straight into the local screen model; with "/FD" the caller's connection
// is there from the start, and the failure messages go to the caller too. Rows and columns count
// from 1. The configuration file is read in configuration.cpp, the drop file in drop_choice.cpp.
#include "door/session/door_start.h"
#include "door/session/door_start_internal.h"

#include "door/session/command_line.h"
#include "door/session/configuration.h"
#include "door/session/drop_choice.h"
#include "door/terminal/guards.h"
#include "door/terminal/input.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"
#include "platform/text/fields.h"

#include <string>

namespace door {

namespace {

void LocalLine(Door& door, std::string_view text) {
  auto& screen = door.screen();
  screen.WritePlain(text);
  screen.WritePlain("\r\n");
}

} // namespace

void TellCallerAtStart(Door& door, const std::vector<std::string>& lines) {
  if (!door.session.connection.UseFossil) {
    return;
  }
  try {
    if (!door.link.IsOpen()) {
      platform::LinkSettings settings;
      settings.backend = platform::LinkBackend::kFossil;
      if (door.link.Open(settings) != platform::kFossilPresent) {
        return;
      }
    }
    for (const std::string& line : lines) {
      if (!door.link.Send(line + "\r\n")) {
        return;
      }
    }
  } catch (const platform::RuntimeError&) {
    // No line to the caller after all: the local screen has said it.
  }
}

namespace {

void CheckSystemVersion(Door& door, DosVersionNumber version) {
  const int major = version.major == 0 ? 1 : version.major;
  if (major >= 3) {
    return;
  }
  auto& screen = door.screen();
  door.console.Beep();
  screen.SetColour(7, 0);
  screen.ClearScreen();
  LocalLine(door, "");
  LocalLine(door, "This program requires the use of DOS 3.x and above!!");
  door.console.Beep();
  door.console.Refresh();
  WaitSeconds(door, 3);
  throw SessionEnd{EndReason::kNoDos};
}

void StartLocalSession(Door& door) {
  SessionInfo& s = door.session;
  const platform::LocalTime now = door.clock.Now();
  s.connection.LocalByCommandLine = true;
  s.drop.UserName = "SysOp";
  s.drop.FirstName = "SysOp";
  s.time.LogonMinutesLeft = 999;
  s.drop.TimesOn = 1;
  s.names.BbsName = "Local";
  s.connection.ComPort = 1;
  s.connection.LocalMode = true;
  s.connection.NodeNumber = 1;
  s.terminal.LocalDisplay = true;
  s.time.LogonTime = ascii::TwoDigits(now.hour) + ":" + ascii::TwoDigits(now.minute);
  s.time.LogonMinute = now.hour * 60 + now.minute;
  s.drop.LastDateOn =
      ascii::TwoDigits(now.month) + ascii::TwoDigits(now.day) + ascii::TwoDigits(now.year);
  s.connection.ConnectRate = "LOCAL";
  s.connection.PortRate = "LOCAL";
  s.terminal.AnsiDetected = true;
  s.terminal.ColorOn = true;
}

void OpenLink(Door& door) {
  SessionInfo& s = door.session;
  s.connection.OpenedLinkSettings = LinkSettingsFor(s);
  const int status = door.link.Open(s.connection.OpenedLinkSettings);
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
  s.connection.CarrierEventArmed = true;
}

} // namespace

DosVersionNumber DosVersion() {
  return {6, 22};
}

void DoorStart(Door& door, std::string_view command_tail) {
  DoorStart(door, command_tail, DosVersion());
}

void DoorStart(Door& door, std::string_view command_tail, DosVersionNumber version) {
  SessionInfo& s = door.session;
  CheckSystemVersion(door, version);

  s.time.SysopTimeAdjust = 0;
  s.terminal.CrLf = "\r\n";
  s.terminal.EscChar = "\x1b";
  s.terminal.SpaceChar = " ";

  const platform::LocalTime now = door.clock.Now();
  s.time.StartMinute = now.hour * 60 + now.minute;
  s.time.LastKeySecond = SecondsOfDay(door);
  s.terminal.CursorRow = 1;
  s.terminal.CursorCol = 1;

  const CommandLine line = ParseCommandTail(command_tail);
  s.connection.CommandTail = line.first_word;
  s.connection.CommandLineNode = line.node;
  s.connection.Irq =
      line.irq_from_environment ? LeadingNumber(door.environment.Get("IRQ")) : line.irq;
  // LOCAL wins: the sysop's game on the door's own terminal, whatever else the tail says.
  s.connection.UseFossil = line.CallerOnStdio();

  if (line.local) {
    StartLocalSession(door);
  } else {
    s.connection.CommandTail = ascii::Trim(s.connection.CommandTail, ascii::kSpaceAndTab);
    ReadConfiguration(door);
    ReadChosenDropFile(door);
  }

  if (s.drop.FirstName.empty()) {
    if (const auto blank = s.drop.UserName.find(' '); blank != std::string::npos) {
      s.drop.FirstName = s.drop.UserName.substr(0, blank);
    }
  }
  // A BBS on Linux starts a door on the caller's connection and writes a local port or rate
  // into the drop file for it, with "/FD" or without: a drop file that names no COM port is a
  // caller on the door's standard input and output. Only LOCAL is the sysop's own game.
  if (s.connection.LocalByCommandLine) {
    s.connection.LocalMode = true;
  } else {
    if (s.connection.ConnectRate == "LOCAL") {
      s.connection.UseFossil = true;
    }
    s.connection.LocalMode = false;
  }
  s.connection.LinkChosen = true;

  StatusLine(door);
  s.terminal.CursorRow = door.screen().CursorRow();
  s.terminal.CursorCol = door.screen().CursorCol();

  if (!s.connection.LocalMode) {
    OpenLink(door);
  }
}

} // namespace door
