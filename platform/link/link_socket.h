// The caller's TCP connection, handed over by the BBS as an inherited socket descriptor
// (DOOR32.SYS comm type 2). The door only polls, reads and writes it: it never shuts it down or
// closes it, since the connection is the BBS's own and goes back to it when the door ends.
#pragma once

namespace platform {

// Throws RuntimeError (bad file number) when `fd` is not an open socket.
void CheckSocketDescriptor(int fd);

} // namespace platform
