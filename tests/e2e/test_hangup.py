"""The caller hangs up in the middle of a race, or the BBS signals the door: the door ends within
3 seconds with exit code 0, writes the drop file back without the closing messages, and leaves
the ledger and the stable file whole (a session that ends this way saves no ledger entry)."""

import os
import signal
import struct
import time

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf

# A caller whose last regular visit was yesterday with $350 left.
YESTERDAY = b"JOHN SMITH".ljust(30) + struct.pack("<i", 350) + b"01-01-2000" + struct.pack("<h", 2)

HANG_UPS = [
    # (how the line ends, the door's line is its controlling terminal)
    ("caller's side of the line closes", False),
    ("line closes under forkpty (SIGHUP too)", True),
    ("BBS sends SIGTERM", False),
    ("BBS sends SIGHUP", False),
]


class HangUp(DoorTest):
    def test_hang_up_in_the_middle_of_a_race(self):
        for how, controlling in HANG_UPS:
            with self.subTest(how=how):
                self.hang_up_during_race(how, controlling)

    def hang_up_during_race(self, how, controlling):
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        # At 9600 the race pauses a second after every third step: it lasts long enough to be
        # interrupted.
        lines = dropfiles.door_sys_lines(logon, rate="9600")
        write_lf(folder / "door.sys", lines)
        fixture = dropfiles.DropFixture(
            "DOOR.SYS", folder / "door.sys",
            text_changes={"door.sys": {17: lambda w: {"12-19-26"},
                                       19: dropfiles.minutes_texts(dropfiles.MINUTES_LEFT)}},
            line_counts={"door.sys": 52})
        (folder / "RACELOT.USR").write_bytes(YESTERDAY)
        fixture.before = dropfiles.snapshot(folder)
        config = write_config(folder, fixture.drop_path)
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder, controlling=controlling))
        flows.through_title(self, caller)
        caller.wait_for("Good news! Today was payday.")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        caller.type("P")
        card = flows.read_card(self, caller)
        self.assertEqual(card["cash"], 1350)
        caller.type("3\r")
        caller.wait_for("Enter your Wager $<1 -")
        caller.type("200\r")
        caller.wait_for("And They're OFF!", timeout=10.0)
        caller.pump(0.5)
        mark = len(caller.received)
        if how.startswith("BBS sends"):
            os.kill(caller.process.pid, signal.SIGTERM if "TERM" in how else signal.SIGHUP)
        else:
            caller.hang_up()
        ended = time.monotonic()
        code = caller.wait_exit(3.0)
        self.assertLess(time.monotonic() - ended, 3.0)
        self.assertEqual(code, 0)
        # Nobody is listening: no goodbye.
        self.assertNotIn(b"Thank you", bytes(caller.received[mark:]))
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        # The ledger keeps the last regular save; the race was never settled.
        self.assertEqual((folder / "RACELOT.USR").read_bytes(), YESTERDAY)
        self.assertEqual((folder / "RACELOT.DAT").read_bytes(), fixture.before["RACELOT.DAT"])
        self.assertFalse((folder / "KELVOR.ERR").exists())


if __name__ == "__main__":
    harness.main()
