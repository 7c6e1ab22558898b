"""A caller plays the race game end to end: the real racelot started as a BBS starts a door
("/FD", a DORINFO1.DEF drop file, a daily limit of 2 races), races until the track closes for the
day, quits, and is turned away when calling again on the same day."""

import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from harness import Caller, door_dir, write_lf  # noqa: E402


def player_records(path):
    data = (path / "RACELOT.USR").read_bytes()
    records = []
    for at in range(0, len(data) - len(data) % 46, 46):
        name = data[at:at + 30].decode("cp437").rstrip()
        cash, = struct.unpack("<i", data[at + 30:at + 34])
        date = data[at + 34:at + 44].decode("cp437")
        races, = struct.unpack("<h", data[at + 44:at + 46])
        records.append((name, cash, date, races))
    return records


class RaceGameTest(unittest.TestCase):
    def setUp(self):
        self.dir = door_dir()
        write_lf(self.dir / "DORINFO1.DEF", [
            "Night Owl", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
            "Anytown", "1", "100", "60", "-1"])
        write_lf(self.dir / "racelot.cfg",
                 [str(self.dir / "DORINFO1.DEF"), "Night Owl", "Sam", "Sysop", "2"])
        self.stable_before = (self.dir / "RACELOT.DAT").read_bytes()

    def call(self):
        caller = Caller(["racelot.cfg", "/FD"], cwd=self.dir)
        self.addCleanup(caller.close)
        return caller

    def race(self, caller):
        caller.wait_for("Enter your Horse number <1-5> (@=Quit) ?")
        caller.type("1\r")
        caller.wait_for("Enter your Wager $<1 -")
        caller.type("10\r")
        caller.wait_for("Do you want to play again <Y/N> ?", timeout=60)
        self.assertIn("And THE WINNER Racelot: Horse #", caller.row(8))
        self.assertEqual(caller.row(11)[1:6], "Start")

    def test_races_until_closed_then_turned_away(self):
        caller = self.call()
        caller.wait_for("PRESENTS")
        self.assertIn("RACELOT Version 1.0", caller.row(13))
        caller.type("\r")
        caller.wait_for("Good news! Today was payday.")
        caller.type("\r")
        caller.wait_for("Enter Your Command?")
        self.assertIn("Main Menu", caller.row(9))
        caller.type("P")
        caller.wait_for("Night Owl International Racecourse")
        self.race(caller)
        caller.type("Y")
        self.race(caller)
        cash_text = caller.row(8)[58:78].strip()
        caller.type("y")  # the third race of a limit of 2
        caller.wait_for("Call back tommorow for more fast pace racing!")
        caller.type("\r")
        caller.wait_for("Enter Your Command?")
        caller.type("Q")
        self.assertEqual(caller.wait_exit(30), 0)

        records = player_records(self.dir)
        self.assertEqual(len(records), 1)
        name, cash, _, races = records[0]
        self.assertEqual(name, "JOHN SMITH")
        self.assertEqual(races, 3)
        self.assertEqual(cash, int(cash_text))
        stable_after = (self.dir / "RACELOT.DAT").read_bytes()
        self.assertEqual(len(stable_after), len(self.stable_before))
        self.assertNotEqual(stable_after, self.stable_before)

        again = self.call()
        again.wait_for("PRESENTS")
        again.type("\r\r")  # the title's pause, then a second one over it before the refusal
        again.wait_for("You have played the total number of games for today!")
        self.assertEqual(player_records(self.dir), records)


if __name__ == "__main__":
    harness.main()
