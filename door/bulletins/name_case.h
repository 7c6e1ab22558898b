// Proper casing of callers' names for the scoreboard: "JOHN SMITH III" becomes "John Smith III".
#pragma once

#include <string>

namespace door {

// Letter-case pass: an ASCII letter is upper case at the start of a word and lower case inside
// it; every other byte (blanks, digits, apostrophes, hyphens, bytes above 127) ends the word.
void CapitalizeWords(std::string& name);

// CapitalizeWords, then a Roman-numeral suffix II, III or IV is put back in capitals when the
// name has at least two blanks (a first name, a last name and the suffix).
void ProperCaseName(std::string& name);

} // namespace door
