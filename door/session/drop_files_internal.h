// The readers of the single formats, which other code reaches through the registry's entries;
// each reads the file at session.DropFilePath (after CheckDropFile) and fills the session.
#pragma once

#include "door/session/drop_files.h"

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

} // namespace door
