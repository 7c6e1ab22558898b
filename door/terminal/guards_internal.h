// The lock-wait guard's step, for SessionLockWait and the guards' tests.
#pragma once

#include "door/terminal/guards.h"
#include "platform/files/lock_wait.h"

namespace door {

// What SessionLockWait::Waiting does for the door's session.
void GuardLockWait(Door& door, const platform::LockWait& wait);

} // namespace door
