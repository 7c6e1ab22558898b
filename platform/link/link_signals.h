// The hang-up signals of a door on Linux. BBS programs send SIGHUP or SIGTERM when the caller
// hangs up; the handler only notes it, and the link then reports the carrier as lost so that the
// session ends through the ordinary carrier-loss path (drop file written back). SIGPIPE is
// ignored so that a write to a closed connection fails with EPIPE instead of killing the door.
#pragma once

namespace platform {

// Installs the handlers once per process (without SA_RESTART, so that a blocked write returns).
void InstallHangupSignals();
// True once SIGHUP or SIGTERM arrived.
bool HangupSignalled();

} // namespace platform
