// The drop-file readers and writers of the BBS formats. Each reader reads the file at
// session.DropFilePath (after CheckDropFile) and fills the session; WriteDropFile hands the
// session back to the BBS in the format that was read.
#pragma once

#include "door/terminal/door.h"

namespace door {

void ReadPcboardSys(Door &door);
void ReadUsersSys(Door &door);
void ReadDoorSys(Door &door);
void ReadCallinfo(Door &door);
void ReadDorinfo(Door &door);
void ReadSfdoors(Door &door);
void ReadUserinfo(Door &door);
void ReadGtuser(Door &door);
void ReadTribbs(Door &door);
void ReadDoor32(Door &door);

// Chooses the writer by session.DropFileKind.
void WriteDropFile(Door &door);

} // namespace door
