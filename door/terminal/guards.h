// Session guards: inactivity, the time limit, the idle port refresh and the lost carrier. They
// end the session by throwing SessionEnd; WaitSeconds is the door's fixed pause.
#pragma once

#include "door/terminal/door.h"
#include "platform/files/lock_wait.h"

#include <cstdint>

namespace door {

void TimeGuard(Door& door, std::int32_t& last_key_second);
[[noreturn]] void CarrierLostExit(Door& door);
// The guards of a send that the caller's line does not take (no room, or held by the caller's
// XOFF), with nothing moved for `still_ms`. While the session runs: a caller who takes nothing
// for the inactivity limit has gone (the carrier-lost exit), and the time limit ends the session
// as at a prompt; both throw SessionEnd. Once the session is ending, the closing words get a
// short grace. Returns true when the send is given up; the link is then closed, so that nothing
// more waits for this caller.
bool GuardBlockedSend(Door& door, std::int64_t still_ms);
// The door's guard of its file system's lock waits: the guards of a wait for a shared file's lock
// that another process holds, asked by the file layer between its tries. While the session runs,
// a lost carrier and the time limit end it as at a prompt (the session log names the file and the
// holder), and a wait as long as the inactivity limit is given up: the caller is told, and the
// run-time error 70 that follows names the file and the holder. Before the session runs and once
// it is ending, a wait is given up after the closing words' grace.
class SessionLockWait final : public platform::LockWaitGuard {
public:
  explicit SessionLockWait(Door& door) : door_(door) {}
  void Waiting(const platform::LockWait& wait) override;

private:
  Door& door_;
};

// Waits n seconds (18 ticks each); services nothing meanwhile.
void WaitSeconds(Door& door, int seconds);

// The link by the way the BBS connected the caller: its own connection on standard input and
// output ("/FD"), an inherited socket (DOOR32.SYS comm type 2), or the serial port.
platform::LinkSettings LinkSettingsFor(const SessionInfo& session);

} // namespace door
