// Tests of the scoreboard's proper casing of callers' names.
#include "door/bulletins/name_case.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  // Labels the row in a failure message; it is never passed to the function.
  const char* name;
  std::string in;
  std::string out;
};

TEST(ProperCaseName, CasesEachWordAndKeepsRomanSuffixes) {
  // A suffix returns to capitals only after a blank and with two blanks in the name: "SMITH III"
  // becomes "Smith Iii" and stays so with its one blank, while "JOHN SMITHIII" never ends in "
  // Iii".
  const NameCase cases[] = {
      {"two words", "JOHN SMITH", "John Smith"},
      {"hyphen and apostrophe start words", "mary-jane o'neil", "Mary-Jane O'Neil"},
      {"suffix III with two blanks", "JOHN SMITH III", "John Smith III"},
      {"suffix II", "john smith ii", "John Smith II"},
      {"suffix IV", "JOHN SMITH IV", "John Smith IV"},
      {"suffix with one blank only", "SMITH III", "Smith Iii"},
      {"no suffix rule for other endings", "JOHN SMITH VI", "John Smith Vi"},
      {"a word that merely ends like a suffix", "JOHN SMITHIII", "John Smithiii"},
      {"one word", "MCDONALD", "Mcdonald"},
      {"digits end a word", "R2D2", "R2D2"},
      {"digits inside", "r2d2 unit", "R2D2 Unit"},
      {"bytes above 127 end a word and stay", "J\x8ERGEN",
       "J\x8E"
       "Rgen"},
      {"empty", "", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // ProperCaseName changes its argument in place, so it gets a copy of the const row's input.
    std::string name = c.in;
    door::ProperCaseName(name);
    EXPECT_EQ(name, c.out);
  }
}

} // namespace
