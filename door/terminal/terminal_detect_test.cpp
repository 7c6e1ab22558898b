// The terminal detection against the test link: the ANSI answer and the character-set probe.
#include "door/terminal/terminal_detect.h"

#include "door/testing/test_door.h"
#include "platform/screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace door {
namespace {

int PositionRequests(const std::string& sent) {
  int count = 0;
  for (auto at = sent.find("\x1b[6n"); at != std::string::npos; at = sent.find("\x1b[6n", at + 1)) {
    ++count;
  }
  return count;
}

TEST(DetectAnsi, AWholeAnswerEndsTheWaitAndAnyBracketStillCounts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::int64_t>> arriving; // text, after ms
    bool detected;
    int requests;
    std::int64_t done_ms; // when the detection is over, on the door's clock
  } cases[] = {
      {"answer after 300 ms", {{"\x1b[12;1R", 300}}, true, 1, 300},
      {"answer in two pieces", {{"\x1b[12", 100}, {";40R", 400}}, true, 1, 400},
      {"answer after noise", {{"x\x1b[z\x1b\x1b[3;4R", 50}}, true, 1, 50},
      {"answer during the second wait", {{"\x1b[12;1R", 2500}}, true, 2, 2500},
      // No whole answer: a "[" in what came during a wait still means ANSI, found when the wait
      // ends, as the door always looked.
      {"a bracket only", {{"x[y", 300}}, true, 1, 1978},
      {"no bracket", {{"xyz", 300}}, false, 2, 3956},
      {"silence", {}, false, 2, 3956},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDoor td;
    td.environment.values["RACELOT_CHARSET"] = "cp437";
    td.session.terminal.AnsiDetected = false;
    for (const auto& [text, after_ms] : c.arriving) {
      td.link.Receive(text, after_ms);
    }
    DetectAnsi(td.door);
    EXPECT_EQ(td.session.terminal.AnsiDetected, c.detected);
    EXPECT_EQ(PositionRequests(td.link.sent), c.requests);
    EXPECT_NEAR(static_cast<double>(td.clock.MonotonicMs()), static_cast<double>(c.done_ms), 60);
    EXPECT_FALSE(td.link.CharWaiting()) << "nothing of the answer is left as keys";
  }
}

TEST(DetectAnsi, ADropFilesAnsiStaysWithoutAnAnswer) {
  testing::TestDoor td;
  td.session.terminal.AnsiDetected = true;
  DetectAnsi(td.door);
  EXPECT_TRUE(td.session.terminal.AnsiDetected);
  EXPECT_EQ(PositionRequests(td.link.sent), 2);
  EXPECT_EQ(td.session.terminal.Charset, platform::Charset::kCp437);
}

// The caller's terminal for the character-set probe: answers position requests from its own
// cursor column, which moves one column a character as its set reads the bytes.
struct ProbedTerminal {
  bool utf8 = false;
  int answers = 99; // position requests it answers before it goes quiet
  int col = 1;
  int escape = 0; // bytes of an escape sequence under way
  int requests = 0;
  std::string sent_at_probe; // what the line had carried when the probe's request came

  void Take(testing::TestDoor& td, std::string_view bytes) {
    for (const char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (escape > 0) {
        ++escape;
        if (c >= 0x40 && c <= 0x7E && escape > 2) {
          escape = 0;
          if (c == 'n' && ++requests == 2) {
            sent_at_probe = td.link.sent;
          }
          if (c == 'n' && answers-- > 0) {
            td.link.Receive("\x1b[5;" + std::to_string(col) + "R", 20);
          }
        }
      } else if (c == 0x1B) {
        escape = 1;
      } else if (c == '\r') {
        col = 1;
      } else if (c >= 0x20 && !(utf8 && (c & 0xC0) == 0x80)) {
        ++col; // a UTF-8 continuation byte adds nothing to its character
      }
    }
  }
};

// The cells of a screen that shows what was sent whose character stands out from its background.
int VisibleCells(const std::string& sent) {
  platform::ScreenModel screen;
  screen.Write(sent);
  int visible = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell cell = screen.CellAt(row, col);
      visible += cell.ch != ' ' && (cell.attr & 0x0F) != ((cell.attr >> 4) & 0x07) ? 1 : 0;
    }
  }
  return visible;
}

TEST(DetectAnsi, TheProbeFindsTheTerminalsCharacterSet) {
  using platform::Charset;
  struct Case {
    const char* name;
    const char* setting;
    bool utf8_terminal;
    int answers;
    Charset chosen;
    int requests;
  } cases[] = {
      {"UTF-8 terminal", "", true, 99, Charset::kUtf8, 2},
      {"CP437 terminal", "auto", false, 99, Charset::kCp437, 2},
      {"a probe without an answer keeps CP437", "", true, 1, Charset::kCp437, 2},
      {"cp437 forced: no probe", "CP437", true, 99, Charset::kCp437, 1},
      {"utf8 forced: no probe", "utf8", false, 99, Charset::kUtf8, 1},
      {"utf8 forced for a terminal that never answers", "utf8", false, 0, Charset::kUtf8, 2},
      {"an unknown setting is auto", "latin1", true, 99, Charset::kUtf8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDoor td;
    td.environment.values["RACELOT_CHARSET"] = c.setting;
    td.session.terminal.AnsiDetected = false;
    ProbedTerminal terminal;
    terminal.utf8 = c.utf8_terminal;
    terminal.answers = c.answers;
    td.link.on_send = [&](std::string_view bytes) { terminal.Take(td, bytes); };
    DetectAnsi(td.door);
    EXPECT_EQ(td.session.terminal.AnsiDetected, c.answers > 0);
    EXPECT_EQ(td.session.terminal.Charset, c.chosen);
    EXPECT_EQ(td.link.charset, c.chosen);
    EXPECT_EQ(PositionRequests(td.link.sent), c.requests);
    EXPECT_FALSE(td.link.CharWaiting());
    if (c.requests == 2 && c.answers > 0) {
      EXPECT_TRUE(td.link.sent.ends_with("\r\x1b[0;30;40m\xC3\xA9\x1b[6n\r  \r\x1b[0m"))
          << "the probe is wiped";
      // While the terminal takes its time to answer, the probe is on its screen: in black on
      // black, no cell of it shows.
      EXPECT_EQ(VisibleCells(terminal.sent_at_probe), 0);
    }
    // The DOS-era ANSI.SYS screen of a CP437 terminal keeps nothing of it, even before the first
    // screen clears it.
    platform::ScreenModel ansi_sys;
    ansi_sys.Write(td.link.sent);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(ansi_sys.RowText(row).find_first_not_of(' '), std::string::npos) << row;
    }
  }
}

TEST(DetectAnsi, LocalSessionIsAnsiWithoutAsking) {
  testing::TestDoor td;
  td.session.terminal.AnsiDetected = false;
  td.session.connection.LocalMode = true;
  DetectAnsi(td.door);
  EXPECT_TRUE(td.session.terminal.AnsiDetected);
  EXPECT_EQ(PositionRequests(td.link.sent), 0);
}

} // namespace
} // namespace door
