// The PCBoard drop files: PCBOARD.SYS (one 128-byte record), the caller's 400-byte record of the
// PCBoard user file, USERS.SYS (258 bytes below version 1500, 285 bytes with the alias part
// from 1500 on) and PCBOARD.DAT, whose line 29 names the user file. Records are byte vectors of
// the record's size, integers little-endian; offsets count from 0. The readers keep each image
// whole and the writers return it with only the fields the door hands back replaced, so every
// byte the door does not know goes back to the BBS unchanged.
#pragma once

#include "door/core/session_info.h"
#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace door {

using RecordBytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kPcbSysSize = 128;
inline constexpr std::size_t kPcbUserSize = 400;

// Codes that stand in for the line in the error log: the PCBOARD.SYS reader's CheckDropFile
// code, and the one of the USERS.SYS reader and writer.
inline constexpr int kPcboardSysErrorLine = 50;
inline constexpr int kUsersSysErrorLine = 55;

// `kind` is kPcboardSysKind or kUsersSysKind: with USERS.SYS most caller fields come from that
// file. A record shorter than 128 bytes is run-time error 62.
void ParsePcboardSys(SessionInfo& session, const RecordBytes& record, int kind);
RecordBytes FormatPcboardSys(const SessionInfo& session, int kind);

// PCBOARD.DAT line 29, the user file's path; a file of fewer than 119 lines is run-time error 62.
std::string PcboardDatUsersFile(const std::vector<std::string>& lines, int code);

void ParsePcbUser(SessionInfo& session, const RecordBytes& record, int kind);
// A security level or page length outside 0..255 is run-time error 5.
RecordBytes FormatPcbUser(const SessionInfo& session, int code);

// The record as read: 258 or 285 bytes by its version word.
void ParseUsersSys(SessionInfo& session, const RecordBytes& record);
RecordBytes FormatUsersSys(const SessionInfo& session, const platform::LocalTime& now);

} // namespace door
