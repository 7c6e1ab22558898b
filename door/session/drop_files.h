// The drop-file readers and writers of the BBS formats. Each reader reads the file at
// session.DropFilePath (after CheckDropFile) and fills the session; WriteDropFile hands the
// session back to the BBS in the format that was read. The line and record rules of each format
// are pure functions in drop_pcboard.h, drop_doorsys.h, drop_dorinfo.h and drop_door32.h.
#pragma once

#include "door/terminal/door.h"

namespace door {

void ReadPcboardSys(Door& door);
void ReadUsersSys(Door& door);
void ReadDoorSys(Door& door);
void ReadCallinfo(Door& door);
void ReadDorinfo(Door& door);
void ReadSfdoors(Door& door);
void ReadUserinfo(Door& door);
void ReadGtuser(Door& door);
void ReadTribbs(Door& door);
void ReadDoor32(Door& door);

// Chooses the writer by session.connection.DropFileKind. GTUSER.BBS and DOOR32.SYS are not written
// back; a session without a drop file gets the "Error writing System File!!" screen. File errors
// are platform::RuntimeError; so is a value that does not fit its one-byte field, found before any
// file of the kind is written.
void WriteDropFile(Door& door);

} // namespace door
