// The time warnings: which minutes left give a notice, once each, and what the notice sends.
#include "door/terminal/time_warning_internal.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <functional>

namespace door {
namespace {

// The minutes left at successive passes of the key wait, and the notices they give.
TEST(TimeWarning, EachMarkGivesOneNoticeAndTimeGivenBackArmsThemAgain) {
  struct Pass {
    int minutes_left;
    std::string notice; // empty: nothing is sent
  } passes[] = {
      {7, ""},
      {6, ""},
      {5, "You have 5 minutes left."},
      {5, ""},
      {4, ""},
      {3, ""},
      {2, "You have 2 minutes left."},
      {2, ""},
      // The sysop's Up key: 5 more minutes, then the time runs down again.
      {7, ""},
      {5, "You have 5 minutes left."},
      {2, "You have 2 minutes left."},
  };
  testing::TestDoor t;
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.minutes_left);
    t.link.sent.clear();
    t.session.time.MinutesLeft = pass.minutes_left;
    WarnOfTimeLeft(t.door);
    if (pass.notice.empty()) {
      EXPECT_EQ(t.link.sent, "");
    } else {
      const int col = static_cast<int>((80 - pass.notice.size()) / 2) + 1;
      EXPECT_EQ(t.link.sent, "\x1b"
                             "7\x1b[s\x1b[1;33;40m\x1b[24;1H\x1b[K\x1b[24;" +
                                 std::to_string(col) + "H" + pass.notice +
                                 "\x1b[u\x1b"
                                 "8");
    }
  }
}

TEST(TimeWarning, ACallerWhoComesInWithLittleTimeIsToldTheMinutesLeft) {
  testing::TestDoor t;
  t.session.time.MinutesLeft = 3;
  WarnOfTimeLeft(t.door);
  EXPECT_NE(t.link.sent.find("You have 3 minutes left."), std::string::npos) << t.link.sent;
  EXPECT_EQ(TimeWarningText(1), "You have 1 minute left.");
}

TEST(TimeWarning, NoNoticeOffTheSettingInALocalGameOrWithoutAnsi) {
  struct Case {
    std::string what;
    std::function<void(testing::TestDoor&)> set_up;
  } cases[] = {
      {"setting off",
       [](testing::TestDoor& t) { t.environment.values["RACELOT_TIME_WARNINGS"] = "Off"; }},
      {"setting 0",
       [](testing::TestDoor& t) { t.environment.values["RACELOT_TIME_WARNINGS"] = "0"; }},
      {"local game", [](testing::TestDoor& t) { t.session.connection.LocalMode = true; }},
      {"no ANSI", [](testing::TestDoor& t) { t.session.terminal.AnsiDetected = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestDoor t;
    c.set_up(t);
    t.session.time.MinutesLeft = 5;
    WarnOfTimeLeft(t.door);
    EXPECT_EQ(t.link.sent, "");
  }
}

} // namespace
} // namespace door
