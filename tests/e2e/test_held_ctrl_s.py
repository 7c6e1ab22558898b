"""A caller on the BBS's own connection ("/FD") holds the door's output with a Ctrl-S that no
Ctrl-Q follows, then asks for the instructions. With 2 minutes left the door ends at the time
limit all the same, with exit code 0, the drop file written back and the ledger kept as on a
hang-up; nothing of the held output reaches the caller."""

import harness
import stuck
from harness import DoorTest


class HeldCtrlS(DoorTest):
    def test_a_held_ctrl_s_ends_at_the_time_limit(self):
        folder, fixture, first, caller = stuck.pty_caller_at_menu(self, 2)
        caller.type("\x13")
        caller.type("I")
        stuck.check_ended_at_time_limit(self, folder, fixture, first, caller)
        self.assertNotIn("How To Play!", caller.text(), "the Ctrl-S did not hold the output")


if __name__ == "__main__":
    harness.main()
