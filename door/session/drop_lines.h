// The line-per-value drop files (DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF): each
// format is one table that names, for every line, the session field it holds and the codec that
// reads it into the session and writes it back. Reader and writer both walk the same table, so
// a line read is a line written, in its place.
#pragma once

#include "door/core/session_info.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace door::drop {

static_assert(std::is_same_v<std::int32_t, int>, "the session's 32-bit numbers are ints");

// The session field a line holds, in whichever part of the record it sits; named codecs that
// fill several fields name none.
template <typename... Parts>
using FieldIn =
    std::variant<std::monostate, std::string Parts::*..., int Parts::*..., bool Parts::*...>;
using Field = FieldIn<DropImage, DoorNames, Connection, TerminalState, TimeAccount>;

template <typename Part, typename Session> constexpr auto& PartOf(Session& s) {
  if constexpr (std::is_same_v<Part, DropImage>) {
    return s.drop;
  } else if constexpr (std::is_same_v<Part, DoorNames>) {
    return s.names;
  } else if constexpr (std::is_same_v<Part, Connection>) {
    return s.connection;
  } else if constexpr (std::is_same_v<Part, TerminalState>) {
    return s.terminal;
  } else {
    static_assert(std::is_same_v<Part, TimeAccount>);
    return s.time;
  }
}

template <typename> struct MemberPointer {};
template <typename Value, typename Part> struct MemberPointer<Value Part::*> {
  using value_type = Value;
  using part = Part;
};

// The value of type T that `field` names in the session (const or not); a field of another type
// is a fault of the format's table.
template <typename T, typename Session> auto& FieldValue(Session& s, const Field& field) {
  using Result = std::conditional_t<std::is_const_v<Session>, const T, T>;
  Result* value = nullptr;
  std::visit(
      [&](auto pointer) {
        using Pointer = decltype(pointer);
        if constexpr (!std::is_same_v<Pointer, std::monostate>) {
          if constexpr (std::is_same_v<typename MemberPointer<Pointer>::value_type, T>) {
            value = &(PartOf<typename MemberPointer<Pointer>::part>(s).*pointer);
          }
        }
      },
      field);
  if (value == nullptr) {
    throw std::bad_variant_access();
  }
  return *value;
}

// Where a codec is at: the line's field, and the format and line number that name the slot of a
// line carried only to be written back ("CALLINFO.BBS:24").
struct LineAt {
  const Field& field;
  std::string_view format;
  int line;
};

struct LineCodec {
  void (*read)(SessionInfo& session, const LineAt& at, const std::string& text);
  std::string (*write)(const SessionInfo& session, const LineAt& at);
};

struct FormatLine {
  int line;
  Field field;
  const LineCodec* codec;
  // The short forms: when this line would be written empty, the file ends before it.
  bool ends_file_when_empty = false;
};

struct LineFormat {
  std::string_view name;
  // Read in this order (a line another line overrides comes first), written by line number.
  std::span<const FormatLine> lines;
  // From this line on a line counts only when it holds something; 0 for none.
  int optional_from = 0;
  // Lines are trimmed before their codecs read them, unless the format takes them as written.
  bool trim = true;
};

// True when the table holds each line from 1 to its last exactly once.
constexpr bool EachLineOnce(std::span<const FormatLine> lines) {
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    int found = 0;
    for (const FormatLine& line : lines) {
      found += line.line == static_cast<int>(n) ? 1 : 0;
    }
    if (found != 1) {
      return false;
    }
  }
  return true;
}

// The file's lines (at most the table's) read into the session.
void ReadLines(SessionInfo& session, const LineFormat& format, const std::vector<std::string>& raw);
std::vector<std::string> WriteLines(const SessionInfo& session, const LineFormat& format);

// The codecs most lines share (constant-initialised, so that the formats' tables may point at
// them from any file). A number line reads the lenient BBS number and writes plain
// decimal; a signed one writes a blank before zero and positive values.
extern const LineCodec kText;
extern const LineCodec kTrimmedText; // written without blanks at either end
extern const LineCodec kNumber;
extern const LineCodec kSignedNumber;
extern const LineCodec kYesNo;
// Lines kept only to be written back as read (a number as "0" when the file had none).
extern const LineCodec kCarriedText;
extern const LineCodec kCarriedNumber;
// The caller's minutes: read as the minutes left at logon, written as the minutes left now.
extern const LineCodec kMinutesLeft;
extern const LineCodec kSignedMinutesLeft;
// A COM port (COM1:); one outside 1 to 15 (COM0: and the like) is the BBS's way of saying
// "local". Written as read.
extern const LineCodec kComPort;
// A line carried as read whose first five characters are the logon time, HH:MM.
extern const LineCodec kCarriedLogonTime;

// The reading rules of kComPort and of the logon time, for the formats' own codecs.
void TakeComPort(SessionInfo& session, const std::string& text);
void TakeLogonTime(SessionInfo& session, std::string hhmm);

} // namespace door::drop
