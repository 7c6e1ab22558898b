// Tests of the session guards: inactivity, the time limit, the idle port refresh and the lost
// carrier.
#include "door/terminal/guards_internal.h"

#include "door/terminal/input.h"
#include "door/terminal/show_text.h"
#include "door/terminal/status_line.h"
#include "door/testing/test_door.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace door {
namespace {

using platform::ExtendedKey;
namespace scan = platform::scan;

// A remote caller with an hour left who logged on at 14:05, when the clock starts (14:05:09).
struct Caller {
  testing::TestDoor t{{.minutes_left = 60}}; // an hour left, logged on at the clock's start
  Caller() {
    t.session.names.BbsName = "Night Owl";
    // A rate that is not empty makes the port refresh use these kept settings instead of
    // rebuilding them from the session, and port 2 lets a test tell the two apart.
    t.session.connection.OpenedLinkSettings.port = 2;
    t.session.connection.OpenedLinkSettings.rate = "38400";
  }
  // Waits at a one-key prompt; the session's end mode, or nothing when the prompt returned.
  std::optional<std::string> Prompt() {
    try {
      GetInput(t.door, {.max_length = 1,
                        .input_fg = 15,
                        .input_bg = 0,
                        .auto_enter = true,
                        .prompt_fg = 11,
                        .prompt_bg = 0,
                        .row = 0,
                        .col = 0});
    } catch (const SessionEnd& end) {
      return std::string(end.mode());
    }
    return std::nullopt;
  }
  // Runs one guard step without the input loop, so a test picks the idle time by setting
  // LastKeySecond beforehand. LastKeySecond must be at least 1, or TimeGuard replaces it with the
  // present second and the idle time becomes 0.
  std::optional<std::string> Guard() {
    try {
      TimeGuard(t.door, t.session.time.LastKeySecond);
    } catch (const SessionEnd& end) {
      return std::string(end.mode());
    }
    return std::nullopt;
  }
  bool Sent(const std::string& text) const { return t.link.sent.find(text) != std::string::npos; }
};

// Inheriting Caller lets a test body use t, Prompt and Guard directly. The table tests build a
// fresh Caller for each case instead, because an ended session leaves its clock, flags and sent
// text changed.
struct GuardTest : ::testing::Test, Caller {};

TEST_F(GuardTest, InactivityEndsTheSessionAfterThreeHundredSeconds) {
  // The limit is passed only when the idle time is greater than 300, so 300 still counts and 301
  // does not. In the last case the caller's key comes 450 seconds after the start but 250 after
  // the sysop's, which is within the limit.
  struct Case {
    const char* name;
    std::int64_t sysop_key_ms; // 0: none
    std::int64_t caller_key_ms;
    bool ends;
  } cases[] = {
      {"a key after exactly 300 idle seconds still counts", 0, 300000, false},
      {"at 301 idle seconds the caller is timed out", 0, 301000, true},
      {"a sysop's key starts the count again", 200000, 450000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller g;
    if (c.sysop_key_ms > 0) {
      g.t.keyboard.Type(ExtendedKey(scan::kHome), c.sysop_key_ms);
    }
    g.t.link.Receive("x", c.caller_key_ms);
    const auto mode = g.Prompt();
    EXPECT_EQ(mode.has_value(), c.ends);
    EXPECT_EQ(g.Sent("Keyboard timeout after 5.0 minutes . . .\x1b[0m\a"), c.ends);
    // The three-second pause is 54 ticks of an 18.2-a-second timer, about 2967 ms, which is why
    // the bound below asks for 2900 and not 3000.
    if (c.ends) {
      EXPECT_EQ(mode, "Y");
      // The message stays on screen for the 3-second pause.
      EXPECT_GE(g.t.clock.MonotonicMs(), 301000 + 2900);
      // The key that arrived at 301 seconds is still unread: the guard threw before the prompt
      // took it, and the pause reads no input.
      EXPECT_TRUE(g.t.link.CharWaiting());
    } else {
      EXPECT_EQ(g.t.session.terminal.LastInput, "x");
    }
  }
}

TEST_F(GuardTest, TimeoutMessageShowsMinutesAndHundredths) {
  // The part after the point is the remainder in hundredths of a minute with no leading zero: 125
  // seconds is 2 minutes and 5 seconds, 5 * 100 / 60 is 8, and the text reads 2.8. For 90 seconds,
  // 30 * 100 / 60 gives 50. Values below 60 are replaced by 300.
  struct Case {
    int key_timeout;
    const char* text;
  } cases[] = {
      {0, "Keyboard timeout after 5.0 minutes . . ."},
      {59, "Keyboard timeout after 5.0 minutes . . ."},
      {90, "Keyboard timeout after 1.50 minutes . . ."},
      {125, "Keyboard timeout after 2.8 minutes . . ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key_timeout);
    Caller g;
    g.t.session.time.KeyTimeout = c.key_timeout;
    const int limit = c.key_timeout < 60 ? 300 : c.key_timeout;
    // One second more than the limit is the smallest idle time that ends the session.
    g.t.session.time.LastKeySecond = SecondsOfDay(g.t.door) - limit - 1;
    EXPECT_EQ(g.Guard(), "Y");
    EXPECT_TRUE(g.Sent(c.text));
    // The replacement for a value that is too small is written back to the session, not just used
    // for this one check.
    EXPECT_EQ(g.t.session.time.KeyTimeout, limit);
  }
}

TEST_F(GuardTest, IdleTimeAcrossMidnightNeverTimesOut) {
  t.clock.Set({1994, 1, 29, 0, 5, 0});
  // The last key was at second 86390 of the day and the clock now shows second 300, so the idle
  // time is -86090: neither above the limit nor inside a refresh window.
  t.session.time.LastKeySecond = 23 * 3600 + 59 * 60 + 50;
  EXPECT_EQ(Guard(), std::nullopt);
}

TEST_F(GuardTest, TimeLimitTakesEffectWhenTheStatusLineCountsOneMinuteLeft) {
  // 3 minutes left at 14:05: at 14:07:00 the status line's refresh finds 1 minute left.
  t.session.time.LogonMinutesLeft = 3;
  // The guard ends the session when fewer than 2 minutes are left, so a caller given 3 minutes is
  // stopped after two changes of the minute, with 1 still on the count.
  t.session.time.MinutesLeft = 3;
  EXPECT_EQ(Prompt(), "Y");
  EXPECT_TRUE(Sent("Sorry, but your time has expired!\x1b[0m\a"));
  const auto now = t.clock.Now();
  EXPECT_EQ(now.hour * 60 + now.minute, 14 * 60 + 7);
  // No pause follows the time message, unlike the inactivity message, so the clock has hardly
  // moved past the full minute.
  EXPECT_LE(now.second, 1);
}

// A caller whose line takes nothing more (the output full, or held by a Ctrl-S that no Ctrl-Q
// follows): the send waits in steps, and the session's own limits end it.
TEST(BlockedSendTest, TheSessionsLimitsEndASendTheLineNeverTakes) {
  // The three rows take the three ways out of GuardBlockedSend: the inactivity limit, the time
  // limit and the closing grace. In the second, the clock starts at 14:05:09, so 14:06:00 comes 51
  // seconds later, between the two bounds. The third gives the send up by returning true, so no
  // SessionEnd is thrown.
  struct Case {
    const char* name;
    int minutes_left;
    bool armed; // false: the session is already ending
    std::optional<EndReason> reason;
    std::int64_t from_ms;
    std::int64_t to_ms;
    const char* local_notice;
  } cases[] = {
      {"a caller who takes nothing for 300 seconds has gone", 60, true, EndReason::kCarrier, 300000,
       301000, "Carrier lost ..."},
      {"the time limit runs: at 14:06:00 one minute is left", 2, true, EndReason::kTime, 50000,
       52000, "Sorry, but your time has expired!"},
      {"the closing words of an ending session wait ten seconds", 60, false, std::nullopt, 10000,
       11000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caller caller;
    testing::TestDoor& t = caller.t;
    t.session.time.LogonMinutesLeft = c.minutes_left;
    t.session.time.MinutesLeft = c.minutes_left;
    t.session.connection.CarrierEventArmed = c.armed;
    // The line takes the first five bytes, "hello", and then nothing more, so the wait begins in
    // the middle of a send.
    t.link.room = 5;
    std::optional<EndReason> reason;
    try {
      LinkSend(t.door, "hello, caller");
    } catch (const SessionEnd& end) {
      reason = end.reason;
    }
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(t.link.sent, "hello");
    EXPECT_GE(t.clock.MonotonicMs(), c.from_ms);
    EXPECT_LE(t.clock.MonotonicMs(), c.to_ms);
    EXPECT_GT(t.link.blocked_sends, 10) << "in steps, never one endless wait";
    EXPECT_FALSE(t.link.IsOpen()) << "nothing more waits for this caller";
    bool shown = false;
    // The notice is looked for on the local screen because the link is closed before it is shown.
    // All rows are searched, since the carrier notice has a fixed row while the time message goes
    // wherever the cursor stands.
    for (int row = 1; row <= 23; ++row) {
      shown = shown || t.door.screen().RowText(row).find(c.local_notice) != std::string::npos;
    }
    EXPECT_TRUE(shown) << c.local_notice;
    const std::int64_t ended_ms = t.clock.MonotonicMs();
    // With the link closed, a further send has to return at once; if it waited again, each closing
    // line would cost the ending session another grace period.
    LinkSend(t.door, "goodbye");
    EXPECT_EQ(t.clock.MonotonicMs(), ended_ms) << "later sends do not wait";
  }
}

TEST(BlockedSendTest, ALineThatTakesALittleNowAndThenIsNeverGivenUp) {
  Caller caller;
  testing::TestDoor& t = caller.t;
  t.session.connection.CarrierEventArmed = true;
  t.link.room = 0;
  const std::string text(40, 'r');
  // Room for one byte every four minutes: slower than any terminal, yet the caller is there.
  t.link.on_blocked = [&] {
    // The line opens only when a waiting step lands exactly on a multiple of 240000 ms. That gap
    // is under the 300-second limit, and each byte taken starts the count of still time again.
    if (t.clock.MonotonicMs() % 240000 == 0) {
      t.link.room = 1;
    }
  };
  // Ten bytes up to four minutes apart need as much as 40 minutes, so the allowance is raised to
  // keep the time limit from ending the send first.
  t.session.time.LogonMinutesLeft = 90;
  LinkSend(t.door, std::string_view(text).substr(0, 10));
  EXPECT_EQ(t.link.sent, std::string(10, 'r'));
  EXPECT_TRUE(t.link.IsOpen());
}

// Another process holds a shared file's lock: the file layer asks the guards between its tries.
TEST(LockWaitGuardTest, TheSessionsGuardsEndAWaitForALockThatIsNeverLetGo) {
  // kWaitsOn means that GuardLockWait simply returned, so the file layer may try again. The first
  // two other outcomes arrive as a SessionEnd, and kGivenUp as a run-time error.
  enum class Outcome { kWaitsOn, kCarrier, kTime, kGivenUp };
  struct Case {
    const char* name;
    std::int64_t waited_ms;
    int minutes_left;
    bool carrier_lost;
    bool armed; // false: the session has not started or is ending
    bool local_mode;
    Outcome outcome;
    const char* told; // what the caller is shown, if anything
  } cases[] = {
      {"a short wait goes on", 2000, 60, false, true, false, Outcome::kWaitsOn, nullptr},
      {"as long as the inactivity limit still goes on", 300000, 60, false, true, false,
       Outcome::kWaitsOn, nullptr},
      {"longer than the inactivity limit is given up", 300001, 60, false, true, false,
       Outcome::kGivenUp, "Sorry, the game's files are busy. Please try again later!"},
      {"a hang-up ends the session at once", 400, 60, true, true, false, Outcome::kCarrier,
       nullptr},
      {"a local game has no carrier to lose", 400, 60, true, true, true, Outcome::kWaitsOn,
       nullptr},
      {"the time limit ends the session", 400, 1, false, true, false, Outcome::kTime,
       "Sorry, but your time has expired!"},
      {"an ending session waits out the grace", 9000, 60, true, false, false, Outcome::kWaitsOn,
       nullptr},
      {"and then gives up without a word", 10000, 60, true, false, false, Outcome::kGivenUp,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller g;
    testing::TestDoor& t = g.t;
    t.session.time.LogonMinutesLeft = c.minutes_left;
    t.session.time.MinutesLeft = c.minutes_left;
    t.session.connection.CarrierEventArmed = c.armed;
    // LocalMode makes the guard skip the carrier check, while a cleared CarrierEventArmed skips
    // the carrier, time and inactivity checks alike and leaves only the ten-second grace.
    t.session.connection.LocalMode = c.local_mode;
    t.link.carrier_lost = c.carrier_lost;
    const platform::LockWait wait{"RACELOT.USR", ".RACELOT.USR.lock", c.waited_ms, 4242};
    Outcome outcome = Outcome::kWaitsOn;
    std::string error;
    try {
      GuardLockWait(t.door, wait);
    } catch (const SessionEnd& end) {
      // Whatever is not a lost carrier is recorded as kTime, so the next check makes sure that no
      // other end reason slips through under that name.
      outcome = end.reason == EndReason::kCarrier ? Outcome::kCarrier : Outcome::kTime;
      EXPECT_TRUE(end.reason == EndReason::kCarrier || end.reason == EndReason::kTime);
    } catch (const platform::RuntimeError& given_up) {
      outcome = Outcome::kGivenUp;
      EXPECT_EQ(given_up.code(), 70);
      error = given_up.what();
    }
    EXPECT_EQ(outcome, c.outcome);
    if (c.told != nullptr) {
      EXPECT_TRUE(g.Sent(c.told)) << t.link.sent;
    } else if (outcome != Outcome::kCarrier) {
      EXPECT_EQ(t.link.sent, "");
    }
    // The file and its holder reach the session log: in the error's cause, or in a note.
    const std::string told_log =
        t.session.visit.LogNotes.empty() ? error : t.session.visit.LogNotes[0];
    // A session end leaves its note in LogNotes before throwing, and a wait given up carries the
    // same facts in the error text. A wait that goes on must add no note, or each try would fill
    // the log.
    if (outcome == Outcome::kWaitsOn) {
      EXPECT_TRUE(t.session.visit.LogNotes.empty());
    } else {
      EXPECT_NE(told_log.find("RACELOT.USR"), std::string::npos) << told_log;
      EXPECT_NE(told_log.find("process 4242"), std::string::npos) << told_log;
    }
  }
}

TEST_F(GuardTest, SysopsUpArrowKeepsTheSessionAlive) {
  t.session.time.LogonMinutesLeft = 3;
  t.session.time.MinutesLeft = 3;
  // Without the sysop's key the session would end at 14:07:00, 111 seconds after the start. The
  // caller's key comes at 200 seconds, so it is read only if the arrow has added time.
  t.keyboard.Type(ExtendedKey(scan::kUp), 60000);
  t.link.Receive("x", 200000);
  EXPECT_EQ(Prompt(), std::nullopt);
  EXPECT_EQ(t.session.terminal.LastInput, "x");
  EXPECT_GE(t.session.time.MinutesLeft, 2);
}

TEST_F(GuardTest, IdleRefreshReopensThePortWithItsStartSettings) {
  // Both ends of each window, 50 to 55 and 110 to 115 idle seconds, belong to it. A session is
  // spared the refresh only when the rate is "LOCAL" and LocalMode is set; either one alone still
  // has its port reopened.
  struct Case {
    const char* name;
    int idle;
    const char* rate;
    bool local_mode;
    bool reopened;
  } cases[] = {
      {"before the window", 49, "38400", false, false},
      {"first window opens", 50, "38400", false, true},
      {"first window closes", 55, "38400", false, true},
      {"between the windows", 56, "38400", false, false},
      {"second window", 110, "38400", false, true},
      {"second window closes", 115, "38400", false, true},
      {"after the windows", 116, "38400", false, false},
      {"local session", 50, "LOCAL", true, false},
      {"LOCAL rate on a remote link", 50, "LOCAL", false, true},
      {"local mode with a modem rate turns remote", 50, "38400", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller g;
    g.t.session.connection.ConnectRate = c.rate;
    g.t.session.connection.LocalMode = c.local_mode;
    g.t.session.time.LastKeySecond = SecondsOfDay(g.t.door) - c.idle;
    // The count is taken as a difference, so opens made while the test door was set up do not
    // matter.
    const int opens = g.t.link.opens;
    EXPECT_EQ(g.Guard(), std::nullopt);
    EXPECT_EQ(g.t.link.opens - opens, c.reopened ? 1 : 0);
    if (c.reopened) {
      EXPECT_EQ(g.t.link.last_settings.port, 2);
      EXPECT_TRUE(g.t.link.IsOpen());
      // The refresh disarms the carrier event before closing the link and must arm it again
      // afterwards, or later guards would treat the session as already ending.
      EXPECT_TRUE(g.t.session.connection.CarrierEventArmed);
      EXPECT_FALSE(g.t.session.connection.LocalMode);
    }
  }
}

TEST_F(GuardTest, RefreshWithoutKeptSettingsRebuildsThemFromTheSession) {
  struct Case {
    const char* name;
    bool use_fossil;
    int socket;
    platform::LinkBackend backend;
    int port;
  } cases[] = {
      {"UART", false, -1, platform::LinkBackend::kUart, 3},
      {"FOSSIL", true, -1, platform::LinkBackend::kFossil, 3},
      {"DOOR32.SYS socket", false, 7, platform::LinkBackend::kSocket, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller g;
    // An empty rate is the sign that start-up kept no settings, which sends the refresh to
    // LinkSettingsFor.
    g.t.session.connection.OpenedLinkSettings = {};
    g.t.session.connection.ComPort = 3;
    g.t.session.connection.UseFossil = c.use_fossil;
    // The drop file kind is the same in all rows, so the socket handle decides: -1 falls through
    // to the serial port, while 7 selects the socket and also replaces port 3.
    g.t.session.connection.DropFileKind = kDoor32SysKind;
    g.t.session.connection.SocketHandle = c.socket;
    g.t.session.time.LastKeySecond = SecondsOfDay(g.t.door) - 50;
    EXPECT_EQ(g.Guard(), std::nullopt);
    EXPECT_EQ(g.t.link.last_settings.backend, c.backend);
    EXPECT_EQ(g.t.link.last_settings.port, c.port);
    EXPECT_EQ(g.t.link.last_settings.rate, "38400");
  }
}

TEST_F(GuardTest, RefreshEndsTheSessionWhenTheFossilDriverIsGone) {
  t.session.connection.UseFossil = true;
  t.session.connection.OpenedLinkSettings.backend = platform::LinkBackend::kFossil;
  // The status is looked at only after the link is reopened and only with UseFossil set; a value
  // other than kFossilPresent ends the session before the carrier is checked.
  t.link.fossil_status = 0;
  t.session.time.LastKeySecond = SecondsOfDay(t.door) - 50;
  EXPECT_EQ(Guard(), "Y");
  EXPECT_EQ(t.session.connection.FossilStatus, 0);
  EXPECT_NE(t.door.screen().RowText(10).find("Fossil driver not initialized!"), std::string::npos);
}

TEST_F(GuardTest, CarrierDroppedDuringRefreshEndsWithoutClosingMessages) {
  t.link.carrier_lost = true;
  // TimeGuard looks at the carrier only as part of a refresh, so the idle time has to lie inside a
  // window for the loss to be noticed here.
  t.session.time.LastKeySecond = SecondsOfDay(t.door) - 52;
  EXPECT_EQ(Guard(), "N");
  EXPECT_TRUE(t.session.connection.CarrierLostRunning);
}

TEST_F(GuardTest, LostCarrierAtAPromptShowsTheLocalNotice) {
  t.link.carrier_lost = true;
  EXPECT_EQ(Prompt(), "N");
  EXPECT_TRUE(t.session.connection.CarrierLostRunning);
  EXPECT_FALSE(t.session.connection.CarrierEventArmed);
  const std::string row = t.door.screen().RowText(10);
  // Column 20 is index 19 of the row text, and 30 characters reach just past the first word of the
  // BBS name.
  EXPECT_EQ(row.substr(19, 30), "Carrier lost ... Loading Night");
  EXPECT_EQ(t.door.screen().CellAt(10, 20).attr, 0x0C);
  // The first part of the notice is 16 characters long, so the second colour begins at column 20 +
  // 16 = 36.
  EXPECT_EQ(t.door.screen().CellAt(10, 36).attr, 0x0B);
}

TEST_F(GuardTest, LocalSessionIgnoresTheLink) {
  t.session.connection.LocalMode = true;
  t.link.carrier_lost = true;
  // The link's text is queued ahead of the local key, so a prompt that read the link at all would
  // return "r" instead of "k".
  t.link.Receive("r\r");
  t.keyboard.TypeText("k");
  EXPECT_EQ(Prompt(), std::nullopt);
  EXPECT_EQ(t.session.terminal.LastInput, "k");
}

TEST_F(GuardTest, WaitSecondsCountsEighteenTicksASecondAndServicesNothing) {
  t.keyboard.Type("x");
  for (int seconds : {0, 1, 3}) {
    SCOPED_TRACE(seconds);
    const std::int64_t ticks = platform::TickCount(t.clock);
    const int waits = t.clock.idle_waits;
    WaitSeconds(t.door, seconds);
    // The pause ends on the exact tick, 18 or 54 later, because WaitSeconds sleeps until the first
    // millisecond at which the count reaches its target. Counted from zero, 18 ticks give (180000
    // + 181) / 182 = 990 ms. Zero seconds returns at once.
    EXPECT_EQ(platform::TickCount(t.clock) - ticks, 18 * seconds);
    EXPECT_EQ(t.clock.idle_waits, waits);
  }
  // The key typed before the pauses is still waiting, so none of them read the keyboard.
  EXPECT_FALSE(t.keyboard.Empty());
}

} // namespace
} // namespace door
