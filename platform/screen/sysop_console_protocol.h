// The wire protocol between a door session's console server and the sysop's console client
// (racelot-sysop), over a Unix-domain stream socket. Pure functions over bytes, so that both ends
// and the tests share them. Rows and columns count from 1, as the screen model counts them.
//
// Every message is one frame: a kind byte, the payload length as 4 bytes little-endian, then the
// payload. The door sends the whole screen once when a client attaches and afterwards only the
// runs of cells that changed, with the cursor.
//
//   door -> client                         client -> door
//   'S' screen   cursor + 2000 cells       'K' key         one PC key (1 or 2 bytes)
//   'C' changes  cursor + changed runs     'Z' shell done  exit status, 4 bytes LE
//   'B' beep     (empty)
//   'X' shell    run the sysop's shell, then answer 'Z'
//   'R' refused  a text for the sysop; the door then closes the connection
//
// Cursor: row, column, visible (one byte each). A cell: character, attribute. A run of changed
// cells: first cell index (0..1999, 2 bytes LE, row-major), count (1..255), then the cells.
#pragma once

#include "platform/screen/screen_model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sysop_wire {

enum class Kind : unsigned char {
  kScreen = 'S',
  kChanges = 'C',
  kBeep = 'B',
  kRunShell = 'X',
  kRefused = 'R',
  kKey = 'K',
  kShellDone = 'Z',
};

// No message of either side comes near this; a longer frame means a broken peer.
inline constexpr std::size_t kMaxPayload = std::size_t{64} * 1024;

struct Message {
  Kind kind;
  std::string payload;
};

std::string Frame(Kind kind, std::string_view payload = {});

// Splits a byte stream into messages, whatever pieces it arrives in.
class Reader {
public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete message; empty while one is still arriving or once the stream is broken.
  std::optional<Message> Next();
  // An unknown kind or an oversized frame: the peer is not speaking this protocol.
  bool Broken() const { return broken_; }

private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// What a client shows: every cell and the cursor.
struct View {
  ScreenModel::SavedScreen cells{}; // character in the low byte, attribute in the high byte
  int row = 1;
  int col = 1;
  bool cursor_visible = true;
  bool operator==(const View&) const = default;

  static View Of(const ScreenModel& screen);
  // Puts the view into a model (the client's copy, which its renderer draws).
  void PaintInto(ScreenModel& screen) const;
};

std::string EncodeScreen(const View& view);
// The changes that turn `before` into `after`; empty when there are none.
std::string EncodeChanges(const View& before, const View& after);
// Apply a payload of kScreen or kChanges; false (view untouched or partly changed) when it is
// malformed.
bool ApplyScreen(View& view, std::string_view payload);
bool ApplyChanges(View& view, std::string_view payload);

// A key as the keyboard seam gives it: one nonzero character, or a zero byte and a scan code.
bool ValidKey(std::string_view key);

std::string EncodeStatus(std::int32_t status);
std::optional<std::int32_t> DecodeStatus(std::string_view payload);

} // namespace platform::sysop_wire
