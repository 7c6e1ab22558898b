// The local screen's ANSI.SYS interpreter fed any bytes: the cursor never leaves the 80 x 25
// screen, and text written in one piece or cut into pieces at any points (a sequence split
// across writes) leaves the same screen.
#include "fuzz/fuzz_support.h"
#include "platform/screen/screen_model.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int window = input.Byte() % 2 == 0 ? 23 : 25;
  const unsigned cut_seed = input.Byte();
  const std::string_view text = input.Rest();

  platform::ScreenModel whole;
  whole.SetWindow(window);
  whole.Write(text);
  FUZZ_CHECK(fuzz::CursorOnScreen(whole));

  // The same bytes in pieces of 1 to 8 bytes, checking the cursor after each piece.
  platform::ScreenModel pieces;
  pieces.SetWindow(window);
  std::size_t at = 0;
  unsigned step = cut_seed;
  while (at < text.size()) {
    const std::size_t length = 1 + (step % 8);
    step = step * 13 + 7;
    pieces.Write(text.substr(at, length));
    FUZZ_CHECK(fuzz::CursorOnScreen(pieces));
    at += length;
  }
  FUZZ_CHECK(pieces.Save() == whole.Save());
  FUZZ_CHECK(pieces.CursorRow() == whole.CursorRow());
  FUZZ_CHECK(pieces.CursorCol() == whole.CursorCol());
  FUZZ_CHECK(pieces.Attribute() == whole.Attribute());
  FUZZ_CHECK(pieces.CursorVisible() == whole.CursorVisible());

  // Plain writes draw every byte: the cursor stays on the screen all the same, and a window of
  // rows 1 to 23 keeps the status rows untouched while the cursor is inside it.
  platform::ScreenModel plain;
  plain.SetWindow(23);
  plain.PutCell(24, 1, 'S', 0x70);
  plain.PutCell(25, 80, 'T', 0x70);
  plain.WritePlain(text);
  FUZZ_CHECK(fuzz::CursorOnScreen(plain));
  FUZZ_CHECK(plain.CellAt(24, 1) == (platform::Cell{'S', 0x70}));
  FUZZ_CHECK(plain.CellAt(25, 80) == (platform::Cell{'T', 0x70}));
  return 0;
}
