"""A caller's name is data for the next caller, never terminal commands: a caller whose name (as
the BBS wrote it into DOOR.SYS) carries a window-title command and a clear-screen leaves the game,
and the next caller's scoreboard and the bulletins that the BBS shows everyone hold the name
without them. The player file keeps the name as the BBS gave it."""

import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

HOSTILE = "EVIL\x1b]0;OWNED\x07\x1b[2JCALLER"
SHOWN = "Evil ]0;Owned  [2Jcaller"


def door_sys(name):
    return ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", name, "Springfield",
            "555-1212", "555-1212", "secret", "100", "5", "01/01/94", "3600", "60", "GR", "24",
            "N", "1", "1", "12/31/99", "7", "Z", "0", "0", "0", "9999"] + [""] * 21


def controls_left(data):
    """The bytes below 32 and DEL that are neither line ends nor the colour bulletin's own colour
    and cursor sequences."""
    data = re.sub(rb"\x1b\[[0-9;]*[mC]", b"", data)
    return [b for b in data if (b < 32 or b == 127) and b not in (10, 13)]


class NamesForOthers(harness.DoorTest):
    def visit(self, name, keys):
        folder = self.dir
        harness.write_lf(folder / "DOOR.SYS", door_sys(name))
        caller = self.track(harness.Caller(["RACELOT.CFG", "/FD"], cwd=folder))
        caller.wait_for("PRESENTS")
        caller.type("\r")
        caller.wait_for("Good news! Today was payday.")
        caller.type("\r")
        caller.wait_for("Enter Your Command?")
        keys(caller)
        return caller

    def test_the_next_caller_sees_the_name_and_none_of_its_commands(self):
        self.dir = harness.door_dir()
        harness.write_lf(self.dir / "RACELOT.CFG",
                         [str(self.dir / "DOOR.SYS"), "Test BBS", "Sys", "Op", "5"])

        first = self.visit(HOSTILE, lambda c: c.type("q"))
        self.assertEqual(first.wait_exit(), 0)
        users = (self.dir / "RACELOT.USR").read_bytes()
        self.assertEqual(users[:30], HOSTILE.encode("cp437").ljust(30), "kept as the BBS gave it")

        def view_scores(c):
            c.type("v")
            c.wait_for("RACELOT Top Ten Scores")
            c.wait_for("Press")

        second = self.visit("JOHN TESTER", view_scores)
        # A clear-screen inside the name would have wiped the title and the rule above it; a
        # title command would have renamed the caller's window.
        self.assertIn("RACELOT Top Ten Scores", second.row(1))
        self.assertEqual(second.row(3)[:79], "=" * 79)
        self.assertIn("1. " + SHOWN, second.row(4))
        self.assertIn("2. John Tester", second.row(5))
        self.assertEqual(second.screen.title, "")
        self.assertNotIn(b"\x1b]", bytes(second.received))
        self.assertNotIn(b"\x07", bytes(second.received))
        second.type("\r")
        second.wait_for("Enter Your Command?")
        second.type("q")
        self.assertEqual(second.wait_exit(), 0)

        for name in ("RACELOT.BUL", "RACELOT.BLT", "RACELOTG.BLT"):
            data = (self.dir / name).read_bytes()
            self.assertEqual(controls_left(data), [], name)
            self.assertIn(SHOWN.encode("cp437"), data, name)


if __name__ == "__main__":
    harness.main()
