"""Callers on the BBS's own connection ("/FD", a pseudo-terminal) who keep the node without
hanging up: one floods the door with keys and never reads, so that the door's output fills the
line; one holds the output with a Ctrl-S that no Ctrl-Q follows. With 2 minutes left, each time
the door ends at the time limit (within a few seconds of the minute at which 1 minute is left)
with exit code 0, writes the drop file back and keeps the ledger as on a hang-up."""

import fcntl
import termios
import time

import dropfiles
import flows
import harness
import stuck
from harness import Caller, DoorTest, door_dir, now_minute


def waiting_output(caller):
    """What the door has sent that the caller has not read."""
    return int.from_bytes(fcntl.ioctl(caller.master, termios.FIONREAD, b"\0" * 4), "little")


class StuckPtyCaller(DoorTest):
    def start_at_menu(self, minutes_left):
        folder = door_dir()
        fixture, config = stuck.door_sys_fixture(folder, minutes_left)
        stuck.align_to_minute()
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        return folder, fixture, first, caller

    def check_ended(self, folder, fixture, first, caller):
        code = caller.wait_exit(stuck.seconds_to_next_minute() + 15)
        self.assertEqual(code, 0)
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        stuck.ledger_saved(self, folder)
        self.assertFalse((folder / "KELVOR.ERR").exists())

    def test_a_flood_that_never_reads_ends_at_the_time_limit(self):
        folder, fixture, first, caller = self.start_at_menu(2)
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
        self.check_ended(folder, fixture, first, caller)
        flood.stop()
        self.assertGreater(flood.sent, 0)

    def test_a_held_ctrl_s_ends_at_the_time_limit(self):
        folder, fixture, first, caller = self.start_at_menu(2)
        caller.type("\x13")
        caller.type("I")
        self.check_ended(folder, fixture, first, caller)
        self.assertNotIn("How To Play!", caller.text(), "the Ctrl-S did not hold the output")


if __name__ == "__main__":
    harness.main()
