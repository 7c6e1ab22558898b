// The console socket's frames and the screen updates they carry. Rows and columns count from 1.
#include "platform/screen/sysop_console_protocol.h"

namespace platform::sysop_wire {

namespace {

// Turns screen views and exit statuses into payload bytes and back, checks keys, and wraps
// payloads in frames. To send, a View taken from a model goes through EncodeScreen or
// EncodeChanges and then Frame. To receive, Reader::Next cuts the stream into messages whose
// screen payloads go to ApplyScreen or ApplyChanges, and PaintInto copies the result into a model.
// EncodeChanges describes a difference only, so ApplyChanges needs a view equal to the one that
// was `before`.
constexpr std::size_t kHeader = 5;
constexpr std::size_t kCells = std::size_t{ScreenModel::kRows} * ScreenModel::kCols;
constexpr std::size_t kCursorBytes = 3;
// A run's count travels in one byte, so a longer stretch of changed cells is split.
constexpr std::size_t kMaxRun = 255;

bool KnownKind(unsigned char byte) {
  switch (static_cast<Kind>(byte)) {
  case Kind::kScreen:
  case Kind::kChanges:
  case Kind::kBeep:
  case Kind::kRunShell:
  case Kind::kRefused:
  case Kind::kKey:
  case Kind::kShellDone:
    return true;
  }
  return false;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t GetU32(std::string_view bytes) {
  std::uint32_t value = 0;
  // The lowest byte comes first on the wire, so the loop starts at the last one: FD FF FF FF gives
  // 0xFFFFFFFD.
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  }
  return value;
}

unsigned char Byte(std::string_view bytes, std::size_t at) {
  // Where char is signed, a byte such as 0xFF would otherwise widen to a negative number and upset
  // the range checks and shifts.
  return static_cast<unsigned char>(bytes[at]);
}

void PutCursor(std::string& out, const View& view) {
  out.push_back(static_cast<char>(view.row));
  out.push_back(static_cast<char>(view.col));
  out.push_back(view.cursor_visible ? 1 : 0);
}

bool GetCursor(View& view, std::string_view payload) {
  if (payload.size() < kCursorBytes) {
    return false;
  }
  const int row = Byte(payload, 0);
  const int col = Byte(payload, 1);
  if (row < 1 || row > ScreenModel::kRows || col < 1 || col > ScreenModel::kCols ||
      Byte(payload, 2) > 1) {
    return false;
  }
  // Stored only after all three bytes have passed, so a false return leaves the view as it was.
  view.row = row;
  view.col = col;
  view.cursor_visible = Byte(payload, 2) == 1;
  return true;
}

void PutCell(std::string& out, std::uint16_t cell) {
  out.push_back(static_cast<char>(cell & 0xFF));
  out.push_back(static_cast<char>(cell >> 8));
}

// The caller must make sure that at + 1 is inside `bytes`. The bytes 41 07 give 0x0741.
std::uint16_t GetCell(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(bytes, at) | Byte(bytes, at + 1) << 8);
}

} // namespace

// The payload must stay within kMaxPayload, because Reader::Next treats a longer frame as a broken
// stream.
std::string Frame(Kind kind, std::string_view payload) {
  std::string out;
  out.reserve(kHeader + payload.size());
  out.push_back(static_cast<char>(kind));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::optional<Message> Reader::Next() {
  // Nothing resets broken_: after a bad frame there is no telling where the next one starts.
  if (broken_) {
    return std::nullopt;
  }
  const std::string_view waiting = std::string_view(buffer_).substr(start_);
  if (waiting.empty()) {
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // One byte is enough for this check, so a foreign stream is caught without waiting for a whole
  // header.
  if (!KnownKind(Byte(waiting, 0))) {
    broken_ = true;
    return std::nullopt;
  }
  if (waiting.size() < kHeader) {
    return std::nullopt;
  }
  const std::uint32_t length = GetU32(waiting.substr(1, 4));
  // Checked before waiting for the payload; otherwise a senseless length would keep the reader
  // collecting bytes for a frame that may never end.
  if (length > kMaxPayload) {
    broken_ = true;
    return std::nullopt;
  }
  if (waiting.size() < kHeader + length) {
    return std::nullopt;
  }
  // The payload is copied out before the buffer is touched, since `waiting` points into buffer_.
  Message message{static_cast<Kind>(Byte(waiting, 0)),
                  std::string(waiting.substr(kHeader, length))};
  start_ += kHeader + length;
  // Keep the buffer from growing with a long-lived connection.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096) {
    // Erasing moves the unread bytes to the front, so it is put off until more than 4096 bytes are
    // used up instead of being done after each small frame.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return message;
}

View View::Of(const ScreenModel& screen) {
  View view;
  view.cells = screen.Save();
  view.row = screen.CursorRow();
  view.col = screen.CursorCol();
  view.cursor_visible = screen.CursorVisible();
  return view;
}

void View::PaintInto(ScreenModel& screen) const {
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int c = 1; c <= ScreenModel::kCols; ++c) {
      const std::uint16_t cell =
          cells[static_cast<std::size_t>((r - 1) * ScreenModel::kCols + c - 1)];
      const Cell wanted{static_cast<unsigned char>(cell & 0xFF),
                        static_cast<unsigned char>(cell >> 8)};
      // Only differing cells are written, so a repeated paint of the same view leaves the model
      // alone. Row 3, column 7 is index 2 * 80 + 6 = 166.
      if (screen.CellAt(r, c) != wanted) {
        screen.PutCell(r, c, wanted.ch, wanted.attr);
      }
    }
  }
  if (screen.CursorRow() != row || screen.CursorCol() != col) {
    screen.SetCursor(row, col);
  }
  if (screen.CursorVisible() != cursor_visible) {
    screen.ShowCursor(cursor_visible);
  }
}

std::string EncodeScreen(const View& view) {
  std::string out;
  out.reserve(kCursorBytes + 2 * kCells);
  PutCursor(out, view);
  for (const std::uint16_t cell : view.cells) {
    PutCell(out, cell);
  }
  return out;
}

std::string EncodeChanges(const View& before, const View& after) {
  std::string out;
  std::size_t i = 0;
  while (i < kCells) {
    if (before.cells[i] == after.cells[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    // The run ends at the first equal cell, at the cap or at the last cell. With all 2000 cells
    // changed this gives seven runs of 255 and one of 215.
    while (end < kCells && end - i < kMaxRun && before.cells[end] != after.cells[end]) {
      ++end;
    }
    out.push_back(static_cast<char>(i & 0xFF));
    out.push_back(static_cast<char>(i >> 8));
    out.push_back(static_cast<char>(end - i));
    for (std::size_t k = i; k < end; ++k) {
      PutCell(out, after.cells[k]);
    }
    i = end;
  }
  const bool cursor_same = before.row == after.row && before.col == after.col &&
                           before.cursor_visible == after.cursor_visible;
  // A cursor move alone still yields a 3-byte message, so an empty result means that nothing needs
  // sending.
  if (out.empty() && cursor_same) {
    return {};
  }
  std::string message;
  message.reserve(kCursorBytes + out.size());
  PutCursor(message, after);
  message += out;
  return message;
}

bool ApplyScreen(View& view, std::string_view payload) {
  // The size is exact, 3 + 2 * 2000 = 4003 bytes, so the cell loop below needs no bounds checks.
  if (payload.size() != kCursorBytes + 2 * kCells) {
    return false;
  }
  View next;
  if (!GetCursor(next, payload)) {
    return false;
  }
  for (std::size_t i = 0; i < kCells; ++i) {
    next.cells[i] = GetCell(payload, kCursorBytes + 2 * i);
  }
  view = next;
  return true;
}

bool ApplyChanges(View& view, std::string_view payload) {
  // Runs are applied to a copy, so a bad run late in the payload does not leave the earlier ones
  // in the caller's view.
  View next = view;
  if (!GetCursor(next, payload)) {
    return false;
  }
  std::size_t at = kCursorBytes;
  while (at < payload.size()) {
    if (payload.size() - at < 3) {
      return false;
    }
    const std::size_t first = Byte(payload, at) | static_cast<std::size_t>(Byte(payload, at + 1))
                                                      << 8;
    const std::size_t count = Byte(payload, at + 2);
    at += 3;
    // The run must end within the screen and its cells must all be present. First 1999 with count
    // 1 is the last cell; with count 2 the sum is 2001 and the payload is refused.
    if (count == 0 || first + count > kCells || payload.size() - at < 2 * count) {
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
      next.cells[first + k] = GetCell(payload, at + 2 * k);
    }
    at += 2 * count;
  }
  view = next;
  return true;
}

bool ValidKey(std::string_view key) {
  if (key.size() == 1) {
    return key[0] != '\0';
  }
  // The second byte is not looked at: any value after the zero byte is accepted.
  return key.size() == 2 && key[0] == '\0';
}

std::string EncodeStatus(std::int32_t status) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(status));
  return out;
}

std::optional<std::int32_t> DecodeStatus(std::string_view payload) {
  if (payload.size() != 4) {
    return std::nullopt;
  }
  // The cast back to signed restores negative statuses: -3 travels as FD FF FF FF.
  return static_cast<std::int32_t>(GetU32(payload));
}

} // namespace platform::sysop_wire
