"""A caller on the BBS's own connection ("/FD", a pseudo-terminal) who floods the door with keys
and never reads, so that the door's output fills the line. With 2 minutes left the door ends at
the time limit (within a few seconds of the minute at which 1 minute is left) with exit code 0,
writes the drop file back and keeps the ledger as on a hang-up."""

import fcntl
import termios
import time

import harness
import stuck
from harness import DoorTest


def waiting_output(caller):
    """What the door has sent that the caller has not read."""
    return int.from_bytes(fcntl.ioctl(caller.master, termios.FIONREAD, b"\0" * 4), "little")


class StuckPtyCaller(DoorTest):
    def test_a_flood_that_never_reads_ends_at_the_time_limit(self):
        folder, fixture, first, caller = stuck.pty_caller_at_menu(self, 2)
        flood = stuck.pty_flood(caller)
        self.addCleanup(flood.stop)
        # The line fills: what waits for the caller stops growing while the door still runs.
        deadline = time.monotonic() + harness.SCREEN_WAIT
        last, since = -1, time.monotonic()
        while time.monotonic() - since < 1.0:
            self.assertLess(time.monotonic(), deadline, "the door's output never filled the line")
            self.assertIsNone(caller.process.poll(), "the door ended before its output filled")
            now = waiting_output(caller)
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.05)
        stuck.check_ended_at_time_limit(self, folder, fixture, first, caller)
        flood.stop()
        self.assertGreater(flood.sent, 0)


if __name__ == "__main__":
    harness.main()
