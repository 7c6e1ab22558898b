// Coded colour text fed any text and any arguments: the tracked cursor stays in the output area
// (rows 1 to 23, columns 1 to 80), the local screen's cursor on the screen, and the colour codes
// change colours only: a colour caller and a caller without colour see the same characters.
#include "door/terminal/show_text_internal.h"
#include "fuzz/fuzz_support.h"
#include "platform/screen/screen_model.h"

#include <algorithm>
#include <string>

namespace {

struct Call {
  int foreground, background, blink, beep, row, col, newline, centre, case_mode, codes;
};

// The caller's screen: what the door sent, through an ANSI terminal.
platform::ScreenModel CallerScreen(const std::string& sent) {
  platform::ScreenModel screen;
  screen.Write(sent);
  return screen;
}

// Printable text whose colour codes all come in pairs, without dim or blink marks: markup that
// the plain copy shows exactly as the coloured one. (Unpaired codes and stray marks are shown
// differently to the two callers, and meant to be.)
bool WellFormed(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7e || c == '*' || c == '%') {
      return false;
    }
  }
  for (const char code : std::string_view("~`@^|{}")) {
    if (std::count(text.begin(), text.end(), code) % 2 != 0) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Call call{};
  call.foreground = input.Range(-1, 17);
  call.background = input.Range(-1, 9);
  call.blink = input.Range(0, 1);
  call.beep = input.Range(0, 1);
  call.row = input.Range(-1, 26);
  call.col = input.Range(-1, 82);
  call.newline = input.Range(0, 1);
  call.centre = input.Range(0, 2);
  call.case_mode = input.Range(-1, 2);
  call.codes = input.Range(0, 1);
  const std::string text(input.Rest());

  std::string shown[2];
  std::string sent[2];
  for (int colour = 0; colour < 2; ++colour) {
    const auto rig = fuzz::MakeFuzzDoor();
    rig->door.session.terminal.ColorOn = colour == 1;
    std::string argument = text;
    ShowText(rig->door, argument, call.foreground, call.background, call.blink, call.beep, call.row,
             call.col, call.newline, call.centre, call.case_mode, call.codes);
    const auto& s = rig->door.session;
    FUZZ_CHECK(s.terminal.CursorRow >= 1 && s.terminal.CursorRow <= 23);
    FUZZ_CHECK(s.terminal.CursorCol >= 1 && s.terminal.CursorCol <= 80);
    FUZZ_CHECK(fuzz::CursorOnScreen(rig->door.screen()));
    // Only the letter case may change in the text handed back.
    FUZZ_CHECK(argument.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool same_letter = (argument[i] | 0x20) == (text[i] | 0x20) &&
                               ((text[i] | 0x20) >= 'a' && (text[i] | 0x20) <= 'z');
      FUZZ_CHECK(argument[i] == text[i] || (call.case_mode != 0 && same_letter));
    }
    shown[colour] = argument;
    sent[colour] = rig->link.sent;
  }

  // For well-formed markup the two callers' screens hold the same characters.
  if (WellFormed(text)) {
    const platform::ScreenModel mono = CallerScreen(sent[0]);
    const platform::ScreenModel colour = CallerScreen(sent[1]);
    for (int row = 1; row <= platform::ScreenModel::kRows; ++row) {
      FUZZ_CHECK(mono.RowText(row) == colour.RowText(row));
    }
  }
  return 0;
}
