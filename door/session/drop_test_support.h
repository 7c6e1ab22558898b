// Helpers of the drop-file tests: a fixture text cut into lines as the file layer reads it, and
// the write-back check that compares written lines with the lines read.
#pragma once

#include "door/session/drop_pcboard_internal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace door::testing {

// Lines of a fixture written with LF ends, as a BBS on Linux writes them.
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A whole file of each text format as a BBS on Linux writes it (LF ends, DOOR.SYS dates with
// slashes), every line filled.
inline constexpr std::string_view kFullDoorSys =
    "COM1:\n38400\n8\n2\n115200\nY\nN\nN\nN\nJo Ray\n"
    "Tulsa, OK\n918-555-0100\n918-555-0199\nSECRET\n110\n42\n"
    "01/28/94\n3600\n60\nGR\n24\nN\n1,2,3\n1\n12/31/99\n17\nZ\n"
    "5\n12\n100\n2048\n07/04/70\n/bbs/main\n/bbs/gen\n"
    "Sam Sysop\nJR\n00:00\nY\nY\nY\n7\n0\n01/27/94\n14:00\n"
    "13:10\n10\n2\n512\n4096\nLikes horses\n3\n9\n";
inline constexpr std::string_view kFullUserinfo =
    "Jo Ray\n14400\nx\nANSI\nY\n14:00 01-28-94\nFALSE\n60\n"
    "TEXT9\n10\n11\nTEXT12\n13\nTEXT14\nJoey\nTEXT16\n100000\n"
    "200000\n01-27-94\n";
inline constexpr std::string_view kFullCallinfo =
    "JO RAY\n3\nTULSA, OK\n50\n45\nCOLOR\nSECRET\n17\n10\nTEN\n14:00 01-28-94\nABC\n2\n1024\n"
    "100\n0\n918-555-0100\n01/27/94 13:10\nN\nZ\n01/27/94\n42\n24\nN\n5\n12\n8N1\nREMOTE\nCOM2\n"
    "07/04/70\n19200\nX32\nV.42BIS/MNP5\nX34\n3\nX36\n";
inline constexpr std::string_view kFullDorinfo =
    "RACING BBS\nSAM\nSYSOP\nCOM1\n19200 BAUD,N,8,1\n0\nJO\nRAY\nTULSA, OK\n1\n10\n60\n1\n";
inline constexpr std::string_view kFullSfdoors =
    "17\nJO RAY\nSECRET\nJO\n38400\n1\n60\n3600\n/bbs/dl\nTRUE\n110\n5\n12\n90\n34200\n90\n"
    "/bbs/ul\nX18\nX19\nX20\nTRUE\nX22\nX23\n2\n7\n2\n2048\n100\n512\n4096\n918-555-0100\n"
    "TULSA, OK\n";
inline constexpr std::string_view kFullTribbs =
    "17\nJo Ray\nSECRET\n110\nY\nY\n60\n918-555-0100\n"
    "Tulsa, OK\n07/04/70\n2\n1\n38400\n115200\nREGISTERED\n"
    "Y\nRacing BBS\nSam Sysop\n";
// The written file is the file read, except for the lines in `changed` (line number from 1 to
// the text the line must now hold).
inline void ExpectWrittenBack(const std::vector<std::string>& read,
                              const std::vector<std::string>& written,
                              const std::map<int, std::string>& changed) {
  ASSERT_EQ(written.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const auto it = changed.find(line);
    EXPECT_EQ(written[i], it == changed.end() ? read[i] : it->second) << "line " << line;
  }
}

// PCBoard records for the byte-level tests; offsets count from 0.
// A record of known bytes, none of them zero, so that a field written where it should not be
// shows.
inline RecordBytes Pattern(std::size_t size, int seed) {
  RecordBytes r(size);
  for (std::size_t i = 0; i < size; ++i) {
    r[i] = static_cast<std::uint8_t>(0x80 + (i * 7 + static_cast<std::size_t>(seed)) % 0x7F);
  }
  return r;
}

inline void Put(RecordBytes& r, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    r[offset + i] = static_cast<std::uint8_t>(text[i]);
  }
}

inline void PutInt(RecordBytes& r, std::size_t offset, int value) {
  r[offset] = static_cast<std::uint8_t>(value & 0xFF);
  r[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline void PutLong(RecordBytes& r, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    r[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Compares byte by byte and names the offsets that differ.
inline void ExpectBytes(const RecordBytes& written, const RecordBytes& expected) {
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(int{written[i]}, int{expected[i]}) << "offset " << i;
  }
}

inline RecordBytes PcboardSys() {
  RecordBytes r = Pattern(kPcbSysSize, 1);
  Put(r, 0, "-1 0-1 0"); // display, printer, page bell, alarm
  Put(r, 8, "N");        // sysop next
  Put(r, 9, "-1");       // error-corrected
  Put(r, 11, "7");       // graphics: not "Y"
  Put(r, 12, "A");       // node chat
  Put(r, 13, "38400");
  Put(r, 18, "14400");
  PutInt(r, 23, 3); // caller's record in the user file
  Put(r, 25, "JO             ");
  Put(r, 40, "SECRET      ");
  PutInt(r, 52, 840);
  PutInt(r, 54, 10);
  Put(r, 56, "14:00");
  PutInt(r, 61, 90);
  PutInt(r, 63, 2048);
  Put(r, 65, "1");
  Put(r, 80, "ENG ");
  Put(r, 84, "JO RAY                   ");
  PutInt(r, 109, 60);
  r[111] = 2;
  Put(r, 125, "1");
  return r;
}

inline RecordBytes PcbUser() {
  RecordBytes r = Pattern(kPcbUserSize, 3);
  Put(r, 25, "TULSA, OK               ");
  Put(r, 61, "918-555-0199 ");
  Put(r, 74, "918-555-0100 ");
  Put(r, 87, "940128");
  Put(r, 98, "Y");
  Put(r, 99, "Z");
  Put(r, 101, "940127");
  r[107] = 110;
  PutInt(r, 108, 42);
  r[110] = 24;
  PutInt(r, 111, 5);
  PutInt(r, 113, 12);
  Put(r, 123, "LIKES HORSES                  ");
  PutInt(r, 183, 20);
  Put(r, 185, "941231");
  return r;
}

// USERS.SYS of a version: known bytes everywhere, the zero-terminated texts PCBoard writes.
inline RecordBytes UsersSys(int version) {
  RecordBytes r = Pattern(UsersSysSize(version), 5);
  PutInt(r, 0, version);
  r[39] = 0;
  const auto put_z = [&](std::size_t offset, std::size_t size, std::string_view text) {
    for (std::size_t i = 0; i < size; ++i) {
      r[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
  };
  put_z(40, 26, "JO RAY");
  put_z(66, 25, "TULSA, OK");
  put_z(91, 13, "SECRET");
  Put(r, 104, "918-555-0199  ");
  Put(r, 118, "918-555-0100  ");
  Put(r, 134, "13:10 ");
  r[140] = 1;
  Put(r, 141, "Z");
  PutInt(r, 145, 110);
  PutInt(r, 147, 42);
  r[149] = 24;
  PutInt(r, 150, 5);
  PutInt(r, 152, 12);
  PutLong(r, 154, 70000);
  put_z(158, 31, "LIKES HORSES");
  PutInt(r, 220, 20);
  PutInt(r, 224, 10);
  PutInt(r, 226, 4);
  PutLong(r, 228, 1000000);
  PutLong(r, 232, 2000000);
  r[236] = 0;
  PutLong(r, 250, 0x00010007); // high half set: the door keeps 16 bits and sign-extends
  PutLong(r, 254, 0xFFFFFFFE);
  if (r.size() == kUsersSysLongSize) {
    Put(r, 258, "0"); // no alias
    put_z(259, 26, "SHADOW");
  }
  return r;
}

} // namespace door::testing
