// The line tables' reader and writer on a small format of their own: the table's order decides
// which line wins, the short forms end the file, optional lines count only when filled.
#include "door/session/drop_lines.h"

#include <gtest/gtest.h>

namespace door::drop {
namespace {

using S = SessionInfo;

constexpr FormatLine kLines[] = {
    {2, &Connection::ConnectRate, &kText}, // read before line 1, whose local COM port overrides it
    {1, {}, &kComPort},
    {3, &Connection::NodeNumber, &kNumber},
    {4, &DropImage::MainDir, &kText, true},
    {5, {}, &kCarriedText},
};
static_assert(EachLineOnce(kLines));
constexpr FormatLine kGap[] = {{1, &DropImage::City, &kText}, {3, &DropImage::MainDir, &kText}};
static_assert(!EachLineOnce(kGap));

TEST(DropLines, ReaderAndWriterWalkOneTable) {
  SessionInfo s;
  ReadLines(s, {"TEST.SYS", kLines}, {"COM0:", "9600", " 7 ", "C:\\BBS", "kept as read"});
  EXPECT_EQ(s.connection.ConnectRate, "LOCAL");
  EXPECT_EQ(s.connection.NodeNumber, 7);
  EXPECT_EQ(WriteLines(s, {"TEST.SYS", kLines}),
            (std::vector<std::string>{"COM0:", "LOCAL", "7", "C:\\BBS", "kept as read"}));

  s.drop.MainDir.clear();
  EXPECT_EQ(WriteLines(s, {"TEST.SYS", kLines}), (std::vector<std::string>{"COM0:", "LOCAL", "7"}));
}

TEST(DropLines, OptionalLinesCountOnlyWhenFilled) {
  SessionInfo s;
  s.connection.NodeNumber = 4;
  ReadLines(s, {"TEST.SYS", kLines, 3}, {"COM2:", "2400", ""});
  EXPECT_EQ(s.connection.NodeNumber, 4);
  ReadLines(s, {"TEST.SYS", kLines}, {"COM2:", "2400", ""});
  EXPECT_EQ(s.connection.NodeNumber, 0);
}

} // namespace
} // namespace door::drop
