// Renders the colour bulletin with a real ANSI art renderer (ansilove) to a PNG, so that a person
// can look at it: the picture is kept as top_ten_colour_bulletin.png in the test's working
// directory. The test checks that the picture is 80 character cells wide and exactly 14 rows
// high: a line that ran past column 80 would wrap and add a row. Skipped without ansilove.
#include "door/bulletins/top_ten.h"

#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char *kAnsilove = "/usr/bin/ansilove";

std::uint32_t BigEndian32(const std::string &bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

TEST(TopTenColourBulletin, RendersAsEightyColumnsByFourteenRows) {
  if (!std::filesystem::exists(kAnsilove)) {
    GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
  }
  door::TopTen board;
  board.fill({0, "NO NAME"});
  board[0] = {2000000000, "Alexandra Worthington"};
  board[1] = {15250, "John Smith III"};
  board[2] = {15250, "Mary-Jane O'Neil"};
  board[3] = {1200, "Bob"};
  board[9] = {-5, "Zed"};
  const door::TopTenFiles files =
      door::RenderTopTen("RACELOT", {1994, 1, 28, 14, 5, 9}, "RACELOT.BLT", board);

  platform::testing::TempDir dir;
  std::string ansi;
  for (const std::string &line : files.colour_bulletin) {
    ansi += line + "\r\n";
  }
  const std::string input = dir.Write("RACELOTG.ans", ansi);
  const std::string output = (dir.path() / "RACELOTG.png").string();
  const std::string command =
      std::string(kAnsilove) + " -q -o '" + output + "' '" + input + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(std::filesystem::exists(output));
  std::filesystem::copy_file(output, "top_ten_colour_bulletin.png",
                             std::filesystem::copy_options::overwrite_existing);

  std::ifstream in(output, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string png = bytes.str();
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: width and height in pixels; the renderer's cells are 8 by 16.
  EXPECT_EQ(BigEndian32(png, 16), 80u * 8u);
  EXPECT_EQ(BigEndian32(png, 20), 14u * 16u);
}

} // namespace
