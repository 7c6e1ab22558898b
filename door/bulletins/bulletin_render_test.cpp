// Renders the colour bulletin with a real ANSI art renderer (ansilove) to a PNG, so that a person
// can look at it: the picture is kept as top_ten_colour_bulletin.png in the test's working
// directory. The test checks that the picture is 80 character cells wide and exactly 14 rows
// high: a line that ran past column 80 would wrap and add a row. Skipped without ansilove.
#include "door/bulletins/top_ten.h"

#include "door/testing/test_door.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

constexpr const char* kAnsilove = "/usr/bin/ansilove";

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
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
  // Kept beside the test program; the test door works in a folder of its own.
  const std::filesystem::path kept =
      std::filesystem::current_path() / "top_ten_colour_bulletin.png";
  // The scoreboard as callers leave it: the colour bulletin comes from the real file layer.
  door::testing::TestDoor t;
  t.session.names.GameTitle = "RACELOT";
  t.session.names.GameFileName = "RACELOT";
  const std::pair<const char*, std::int32_t> callers[] = {{"ALEXANDRA WORTHINGTON", 2000000000},
                                                          {"JOHN SMITH III", 15250},
                                                          {"mary-jane o'neil", 15250},
                                                          {"BOB", 1200},
                                                          {"SAM {TILDE} LEE", 1}};
  for (const auto& [name, cash] : callers) {
    t.session.drop.UserName = name;
    door::TopTenUpdate(t.door, cash);
  }
  const std::string input = (t.dir.path() / "RACELOTG.BLT").string();
  ASSERT_TRUE(std::filesystem::exists(input));
  const std::string output = (t.dir.path() / "RACELOTG.png").string();
  const std::string command =
      std::string(kAnsilove) + " -q -t ans -o '" + output + "' '" + input + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(std::filesystem::exists(output));
  std::filesystem::copy_file(output, kept, std::filesystem::copy_options::overwrite_existing);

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
