// Names as other callers see them.
#include "door/bulletins/shown_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownName, ControlCharactersBecomeBlanksAndEverythingElseStays) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"JOHN SMITH", "JOHN SMITH"},
      {"EVIL\x1b]0;OWNED\x07", "EVIL ]0;OWNED "},
      {"A\x1b[2JB", "A [2JB"},
      {std::string("N\0U\tL\r\nZ\x1a\x7f", 10), "N U L  Z  "},
      {"Ren\x82 \xc9\xcd\xbb ~{|}", "Ren\x82 \xc9\xcd\xbb ~{|}"}, // CP437 letters and lines, codes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(door::ShownName(c.name), c.shown);
  }
}

} // namespace
