// Proper casing of callers' names for the scoreboard: "JOHN SMITH III" becomes "John Smith III".
#pragma once

#include <string>

namespace door {

// Each word with its first letter in upper case and the rest in lower case, then a Roman-numeral
// suffix II, III or IV put back in capitals when the name has at least two blanks (a first name,
// a last name and the suffix).
void ProperCaseName(std::string& name);

} // namespace door
