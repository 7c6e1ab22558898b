/*
 * Draws the demonstration screen once into a test door, then reads back the local screen's rows
 * and attributes and the text sent to the caller, so a single pass covers the title, box, colours
 * and coded lines.
 */
#include "door/terminal/demonstration.h"

#include "door/terminal/test_door.h"

#include <gtest/gtest.h>

namespace door {
namespace {

TEST(DrawDemonstration, DrawsTitleMenuBoxAndColouredLines) {
  testing::TestDoor t;
  platform::ScreenModel &screen = t.door.screen();
  screen.SetWindow(23);
  DrawDemonstration(t.door);
  EXPECT_NE(screen.RowText(1).find("██"), std::string::npos);
  EXPECT_NE(screen.RowText(9).find("╔═══════╡ Main Menu ╞═══════╗"), std::string::npos);
  EXPECT_NE(screen.RowText(11).find("║   Play the races"), std::string::npos);
  EXPECT_EQ(screen.CellAt(11, 29).attr, 0x4F); // the key letter
  // Background 4 and foreground 7 are the colours the menu passes to ShowText; the key letter
  // beside it keeps the background.
  EXPECT_EQ(screen.CellAt(11, 30).attr, 0x47);
  EXPECT_EQ(screen.CellAt(19, 30).attr & 0x70, 0x00); // the shadow
  EXPECT_NE(screen.RowText(20).find("▄▄▄▄"), std::string::npos);
  EXPECT_NE(screen.RowText(22).find("And they're off!"), std::string::npos);
  // The caller sees everything but the large title.
  EXPECT_NE(t.link.sent.find("Main Menu"), std::string::npos);
  EXPECT_EQ(t.session.CursorRow, 23);
}

} // namespace
} // namespace door
