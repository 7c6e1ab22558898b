// The lenient number scanner.
#include "platform/text/number_scan.h"

#include "platform/text/ascii.h"

#include <algorithm>
#include <cstdlib>

namespace ascii {

namespace {

// Scanning and converting are separate stages: ScanNumber copies the sign and digits out of the
// text as strings, and WholeValue or RealValue then turns those strings into a number, so no digit
// is lost to a type's limits while scanning. A Reader made for the one scan holds the position and
// hides blanks when the rules ask for it. An exponent letter without digits is given back by
// rewinding that reader.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text as the scanner reads it: each character with its place in the original text.
class Reader {
public:
  Reader(std::string_view text, bool blanks_inside) : text_(text), blanks_inside_(blanks_inside) {
    // Settling here and after each step keeps at_ on a character that counts or at the end, so
    // Peek needs no check for blanks.
    Settle();
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  void Next() {
    ++at_;
    Settle();
  }
  std::size_t Place() const { return at_; }
  // The place must come from Place(), which is already past any blanks; nothing is settled again
  // here.
  void Rewind(std::size_t place) { at_ = place; }

private:
  void Settle() {
    while (blanks_inside_ && at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  std::string_view text_;
  bool blanks_inside_;
  std::size_t at_ = 0;
};

std::string Digits(Reader& reader, std::size_t most = std::string::npos) {
  std::string digits;
  while (digits.size() < most && IsDigit(reader.Peek())) {
    digits += reader.Peek();
    reader.Next();
  }
  return digits;
}

// The exponent after its letter: sign and digits, or nothing (and the reader back) when no digit
// follows.
std::string Exponent(Reader& reader, std::size_t most) {
  const std::size_t start = reader.Place();
  std::string exponent;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    exponent += reader.Peek();
    reader.Next();
  }
  // The sign uses up one of the allowed characters: with a limit of 5, "+123456" gives "+1234".
  // The comparison keeps the unsigned subtraction from wrapping when the limit is 0.
  const std::string digits = Digits(reader, most > exponent.size() ? most - exponent.size() : 0);
  if (digits.empty()) {
    reader.Rewind(start);
    return {};
  }
  return exponent + digits;
}

} // namespace

ScannedNumber ScanNumber(std::string_view text, const NumberRules& rules) {
  std::size_t start = 0;
  while (start < text.size() && rules.skip.find(text[start]) != std::string_view::npos) {
    ++start;
  }
  Reader reader(text.substr(start), rules.blanks_inside);
  ScannedNumber number;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    number.negative = reader.Peek() == '-';
    reader.Next();
  }
  number.whole = Digits(reader);
  if (rules.fraction && reader.Peek() == '.') {
    reader.Next();
    number.fraction = Digits(reader);
  }
  if (!number.HasDigits()) {
    // A fresh result drops a sign already noted, so "-" alone is not negative.
    return ScannedNumber{};
  }
  const char letter = Upper(reader.Peek());
  if (rules.exponent && (letter == 'E' || letter == 'D')) {
    const std::size_t before = reader.Place();
    reader.Next();
    number.exponent = Exponent(reader, rules.exponent_length);
    if (number.exponent.empty()) {
      // Exponent went back only to just after the letter; this gives back the letter too, so "2E+"
      // has length 1.
      reader.Rewind(before);
    }
  }
  // The reader counts from after the skipped characters: "  42 apples" is 2 + 2 = 4.
  number.length = start + reader.Place();
  return number;
}

std::int64_t WholeValue(const ScannedNumber& number, Fraction fraction, std::int64_t low,
                        std::int64_t high) {
  // Far beyond the 32-bit limits the readers ask for, and far from overflow.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::int64_t whole = 0;
  for (char digit : number.whole) {
    // Once at the cap the value stays there, however many digits follow.
    whole = std::min(kCap, whole * 10 + (digit - '0'));
  }
  if (fraction == Fraction::kHalfToEven && !number.fraction.empty()) {
    // Only the first digit and whether any other digit is nonzero decide.
    const int first = number.fraction[0] - '0';
    const bool rest_nonzero = number.fraction.find_first_not_of('0', 1) != std::string::npos;
    if (first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1))) {
      whole = std::min(kCap, whole + 1);
    }
  }
  // The sign comes after the rounding, so -3.5 rounds as 3.5 does and gives -4.
  return std::clamp(number.negative ? -whole : whole, low, high);
}

double RealValue(const ScannedNumber& number) {
  if (!number.HasDigits()) {
    return 0.0;
  }
  std::string c_form = number.negative ? "-" : "";
  // The added zeros put a digit on both sides of the point: ".25" becomes "0.250" and "5." becomes
  // "5.0".
  c_form += number.whole.empty() ? "0" : number.whole;
  c_form += "." + number.fraction + "0";
  if (!number.exponent.empty()) {
    c_form += "e" + number.exponent;
  }
  return std::strtod(c_form.c_str(), nullptr);
}

std::optional<std::int64_t> ConnectRateNumber(std::string_view connect_rate) {
  constexpr std::int64_t kHighest = 1'000'000'000;
  const std::size_t first = connect_rate.find_first_not_of(' ');
  // ScanNumber would accept a sign, so "-9600" has to be turned away here.
  if (first == std::string_view::npos || !IsDigit(connect_rate[first])) {
    return std::nullopt;
  }
  return WholeValue(ScanNumber(connect_rate.substr(first), {.fraction = false}), Fraction::kDropped,
                    0, kHighest);
}

} // namespace ascii
