// The drop-file formats on the door's side: the registry that lists every format the door reads
// (one entry a format, beside its reader and writer in drop_files.cpp; the readers are reached
// through their entries), and the write-back, which hands the session back to the BBS in the
// format that was read. The line and record rules of each format are pure functions in
// drop_pcboard.h, drop_doorsys.h, drop_dorinfo.h and drop_door32.h.
#pragma once

#include "door/core/drop_format.h"
#include "door/terminal/door.h"

#include <span>
#include <string>
#include <string_view>

namespace door {

// Every format, in the order a drop-file path is tested against them: the first that holds wins.
std::span<const DropFormat* const> DropFormats();
// The format the end of the drop-file path names, in any letter case; nullptr when none does.
// USERINFO.DAT's format reads the DOOR.SYS beside it first.
const DropFormat* DropFormatOf(std::string_view drop_file_path);
// The format whose reader gives the kind; nullptr for a kind that none gives.
const DropFormat* DropFormatOfKind(int kind);
// Every format's name in the registry's order, joined by ", " and the last by " or ".
std::string DropFormatNames();

// Chooses the writer by session.connection.DropFileKind. The formats the BBS does not read back
// (GTUSER.BBS, DOOR32.SYS) are left as they are; a session without a drop file gets the "Error
// writing System File!!" screen. File errors are platform::RuntimeError; so is a value that does
// not fit its one-byte field, found before any file of the kind is written.
void WriteDropFile(Door& door);

} // namespace door
