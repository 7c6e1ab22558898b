"""Another process holds the lock of the player file and never lets it go (a local user who took
a lock on the lock file, a stuck tool): the door waits for it at the log-in, but the wait is no
longer than the session's guards allow. The caller hangs up meanwhile: the door ends within the
guards' bound with exit code 0, and the session log names the file and the process holding it."""

import subprocess
import sys
import textwrap
import time

import flows
import harness
import stuck
from harness import Caller, DoorTest, door_dir

# The holder: takes a POSIX write lock on the file, says so, and keeps it until killed.
HOLDER = textwrap.dedent("""
    import fcntl, os, sys, time
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(3600)
""")

# How long after the hang-up the door may take to be gone: its lock wait looks at the line a few
# times a second.
BOUND_S = 5.0


class HeldLock(DoorTest):
    def test_a_caller_who_hangs_up_while_the_player_file_is_held_frees_the_node(self):
        folder = door_dir()
        _, config = stuck.door_sys_fixture(folder, 60)
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, str(folder / ".RACELOT.USR.lock")],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), "held")

        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, caller)
        # The log-in now waits for the player file's lock; nothing more comes.
        caller.pump(1.0)
        self.assertNotIn("payday", caller.plain_received())
        caller.hang_up()
        hung_up = time.monotonic()
        self.assertEqual(caller.wait_exit(BOUND_S + 5.0), 0)
        self.assertLess(time.monotonic() - hung_up, BOUND_S)
        visit = harness.check_visit_logged(self, folder, end="carrier")
        self.assertIn("RACELOT.USR", visit.get("note", ""), visit)
        self.assertIn(f"process {holder.pid}", visit.get("note", ""), visit)
        self.assertIsNone(holder.poll(), "the holder itself is left alone")


if __name__ == "__main__":
    harness.main()
