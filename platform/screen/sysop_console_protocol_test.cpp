// Tests of the sysop console's wire protocol: framing, and the screen changes it carries.
#include "platform/screen/sysop_console_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::sysop_wire {
namespace {

// Exercises the protocol from both ends without a socket: frames go through a Reader, and views
// are encoded, applied to a second view and compared. ReadAll drains the reader until Next gives
// nothing, which can mean either an incomplete frame or a broken stream, so tests that care check
// Broken as well. The change tests start from a full screen, since changes make sense only on top
// of a matching view. The rejection tests compare the view with a saved copy to show that a failed
// apply altered nothing.
std::vector<Message> ReadAll(Reader& reader) {
  std::vector<Message> messages;
  for (auto message = reader.Next(); message; message = reader.Next()) {
    messages.push_back(*message);
  }
  return messages;
}

TEST(SysopWireReader, GivesTheSameMessagesFedWholeOrByteByByte) {
  // Long enough that, when the stream is fed whole, the reader passes its 4096-byte mark with the
  // status frame still waiting, so the erase branch runs. Fed byte by byte, the buffer empties
  // after each frame and is cleared instead.
  const std::string big(5000, 'x');
  // The explicit length keeps the leading zero byte, at which a plain literal would end.
  const std::string stream = Frame(Kind::kKey, std::string("\0\x48", 2)) + Frame(Kind::kBeep) +
                             Frame(Kind::kChanges, big) + Frame(Kind::kShellDone, EncodeStatus(-3));
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "byte by byte" : "whole");
    Reader reader;
    std::vector<Message> messages;
    if (split) {
      for (const char byte : stream) {
        reader.Feed(std::string_view(&byte, 1));
        for (auto& message : ReadAll(reader)) {
          messages.push_back(message);
        }
      }
    } else {
      reader.Feed(stream);
      messages = ReadAll(reader);
    }
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].kind, Kind::kKey);
    EXPECT_EQ(messages[0].payload, std::string("\0\x48", 2));
    EXPECT_EQ(messages[1].kind, Kind::kBeep);
    EXPECT_TRUE(messages[1].payload.empty());
    EXPECT_EQ(messages[2].payload, big);
    EXPECT_EQ(DecodeStatus(messages[3].payload), -3);
    EXPECT_FALSE(reader.Broken());
  }
}

TEST(SysopWireReader, AStreamThatIsNotThisProtocolIsBroken) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 'G' is not a kind, so the first case fails on its first byte. The second has a known kind but
  // the length 0x7FFFFFFF, far above kMaxPayload. The third must give up its good frame before the
  // '?' is seen, hence the draining below.
  const Case cases[] = {
      {"unknown kind", "GET / HTTP/1.0\r\n"},
      {"oversized frame", std::string("C\xff\xff\xff\x7f", 5)},
      {"good frame then garbage", Frame(Kind::kBeep) + "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader;
    reader.Feed(c.bytes);
    ReadAll(reader);
    EXPECT_TRUE(reader.Broken());
    EXPECT_FALSE(reader.Next().has_value());
  }
}

// A door screen and the client's copy, kept in step by the changes alone.
TEST(SysopWireChanges, CarryEveryEditToTheClientsCopy) {
  struct Case {
    const char* name;
    std::function<void(ScreenModel&)> edit;
  };
  const Case cases[] = {
      {"one cell", [](ScreenModel& s) { s.PutCell(3, 7, 'Q', 0x1E); }},
      {"text across a row end",
       [](ScreenModel& s) {
         // Row 5, column 75 is index 394 and row 6 starts at 400. Indexes are row-major, so one
         // run may cross the row end.
         s.SetCursor(5, 75);
         s.Write("\x1b[1;33;44mwrapping onto the next row");
       }},
      {"whole screen (runs longer than 255 cells)",
       [](ScreenModel& s) {
         s.SetColour(14, 1);
         s.ClearScreen();
       }},
      {"last cell", [](ScreenModel& s) { s.PutCell(25, 80, 'Z', 0x70); }},
      {"cursor only", [](ScreenModel& s) { s.SetCursor(24, 80); }},
      {"cursor hidden", [](ScreenModel& s) { s.ShowCursor(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel door;
    door.Write("Welcome to the track");
    View client;
    ASSERT_TRUE(ApplyScreen(client, EncodeScreen(View::Of(door))));
    // Taken before the edit and equal to what the client holds, as EncodeChanges needs.
    const View before = View::Of(door);
    c.edit(door);
    const std::string changes = EncodeChanges(before, View::Of(door));
    ASSERT_FALSE(changes.empty());
    ASSERT_TRUE(ApplyChanges(client, changes));
    EXPECT_EQ(client, View::Of(door));

    // A fresh model checks PaintInto separately: it has to bring over the cells, the cursor
    // position and the cursor's visibility.
    ScreenModel drawn;
    client.PaintInto(drawn);
    EXPECT_EQ(View::Of(drawn), View::Of(door));
  }
}

TEST(SysopWireChanges, AreSmallForASmallEditAndEmptyWithoutOne) {
  ScreenModel door;
  const View before = View::Of(door);
  EXPECT_TRUE(EncodeChanges(before, before).empty());
  door.SetCursor(10, 10);
  // The five letters fill the neighbouring indexes 729 to 733, so they share one run header.
  door.Write("Hello");
  // Cursor, one run header, five cells.
  EXPECT_EQ(EncodeChanges(before, View::Of(door)).size(), 3u + 3u + 10u);
}

TEST(SysopWireChanges, MalformedPayloadsAreRejectedAndLeaveTheViewAlone) {
  View view;
  // A value unlike the default, so that a view reset by a failed apply would show up in the
  // comparison.
  view.cells[0] = 0x0741;
  const View kept = view;
  const std::string cursor("\x01\x01\x01", 3);
  struct Case {
    const char* name;
    std::string payload;
  };
  // Each payload breaks one rule. In the run past the last cell, CF 07 is index 1999 and count 2
  // reaches 2001, while its four cell bytes are all there, so only the range check can refuse it.
  // In the short run, count 3 needs six bytes and finds four.
  const Case cases[] = {
      {"no cursor", ""},
      {"cursor row 26", std::string("\x1a\x01\x01", 3)},
      {"cursor column 0", std::string("\x01\x00\x01", 3)},
      {"run past the last cell", cursor + std::string("\xcf\x07\x02", 3) + "aabb"},
      {"run of zero cells", cursor + std::string("\x00\x00\x00", 3)},
      {"run shorter than its count", cursor + std::string("\x00\x00\x03", 3) + "aabb"},
      {"half a run header", cursor + std::string("\x00", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ApplyChanges(view, c.payload));
    EXPECT_EQ(view, kept);
  }
  // Eight bytes instead of 4003, so the size check refuses it although the cursor is valid.
  EXPECT_FALSE(ApplyScreen(view, cursor + "short"));
  EXPECT_EQ(view, kept);
}

TEST(SysopWireKeys, OnlyTheKeyboardSeamsShapesAreKeys) {
  EXPECT_TRUE(ValidKey("a"));
  EXPECT_TRUE(ValidKey("\x1b"));
  EXPECT_TRUE(ValidKey(std::string("\0\x44", 2)));
  EXPECT_FALSE(ValidKey(""));
  EXPECT_FALSE(ValidKey(std::string("\0", 1)));
  // Two bytes form a key only when the first is zero.
  EXPECT_FALSE(ValidKey("ab"));
  EXPECT_FALSE(ValidKey(std::string("\0\x44x", 3)));
}

} // namespace
} // namespace platform::sysop_wire
