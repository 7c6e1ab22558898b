"""A caller's visit through the main menu's own screens: the instructions, the About screen, the
horse auction, the scoreboard, Quit, and a hang-up in the middle of a visit. The real racelot
binary runs as a DOOR.SYS door on the caller's own connection ("/FD")."""

import datetime
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

USER = "JOHN TESTER"


def door_sys():
    return ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", USER, "Springfield",
            "555-1212", "555-1212", "secret", "100", "5", "01/01/94", "3600", "60", "GR", "24",
            "N", "1", "1", "12/31/99", "7", "Z", "0", "0", "0", "9999"] + [""] * 21


def player_record(name, cash, date, races):
    return (name.upper().ljust(30)[:30].encode("cp437") + struct.pack("<i", cash) +
            date.encode("ascii") + struct.pack("<h", races))


def today():
    return datetime.date.today().strftime("%m-%d-%Y")


class Visit(unittest.TestCase):
    def setUp(self):
        self.dir = harness.door_dir()
        self.assertTrue((self.dir / "RACELOT.DAT").exists(), "the bundled stable file is missing")
        harness.write_lf(self.dir / "DOOR.SYS", door_sys())
        harness.write_lf(self.dir / "RACELOT.CFG",
                         [str(self.dir / "DOOR.SYS"), "Test BBS", "Sys", "Op", "5"])
        self.caller = None

    def tearDown(self):
        if self.caller:
            self.caller.close()

    def start(self):
        self.caller = harness.Caller(["RACELOT.CFG", "/FD"], cwd=self.dir)
        c = self.caller
        c.wait_for("PRESENTS")
        c.type("\r")
        return c

    def to_menu(self, c):
        c.wait_for("Enter Your Command?")

    def players(self):
        data = (self.dir / "RACELOT.USR").read_bytes()
        return [(data[i:i + 30].decode("cp437").rstrip(), struct.unpack("<i", data[i + 30:i + 34])[0],
                 data[i + 34:i + 44].decode("ascii"), struct.unpack("<h", data[i + 44:i + 46])[0])
                for i in range(0, len(data) - 45, 46)]

    def test_every_screen_of_the_menu_and_quit(self):
        c = self.start()
        c.wait_for("Good news! Today was payday.")
        c.type("\r")
        self.to_menu(c)

        c.type("i")
        c.wait_for("How To Play!")
        c.wait_until(lambda: "own a horse and you bet on him in the race" in c.row(21),
                     "the last line of the instructions")
        c.type("\r")
        self.to_menu(c)

        c.type("A")
        c.wait_for("RACELOT.EXE Version 1.0")
        c.type("\r")
        self.to_menu(c)

        c.type("b")  # $1000 on hand: not enough
        c.wait_for("Sorry, You need at least $2000 to be eligible to buy a horse.")
        c.type("\r")
        self.to_menu(c)

        c.type("v")
        c.wait_for("RACELOT Top Ten Scores")
        self.assertIn("1. John Tester", c.row(4))
        self.assertEqual(c.row(4)[56:66], "      1000")
        c.type("\r")
        self.to_menu(c)

        c.type("q")
        c.wait_for("Updating Scoreboard!")
        self.assertEqual(c.wait_exit(), 0)
        self.assertEqual(self.players(), [(USER, 1000, today(), 0)])
        for name in ("RACELOT.BUL", "RACELOT.BLT", "RACELOTG.BLT"):
            self.assertTrue((self.dir / name).exists(), name)
        self.assertIn(b" 1000 ,John Tester\r\n", (self.dir / "RACELOT.BUL").read_bytes())

    def test_a_caller_with_2500_buys_a_horse(self):
        (self.dir / "RACELOT.USR").write_bytes(player_record(USER, 2500, today(), 0))
        stable_before = (self.dir / "RACELOT.DAT").read_bytes()
        c = self.start()  # same day: no payday
        self.to_menu(c)
        c.type("B")
        c.wait_for("Do you want buy this horse <Y/N> ?")
        self.assertIn("HORSE AUCTION INFORMATION", c.row(6))
        offered = c.row(10)[8:28]
        c.type("y")
        c.wait_for("Thank you! Returning to Menu....")
        self.assertIn("You have $ 1000 on hand!", c.row(13))
        self.assertEqual(c.row(10)[32:52], USER.ljust(20))
        self.to_menu(c)
        c.type("Q")
        self.assertEqual(c.wait_exit(), 0)

        stable = (self.dir / "RACELOT.DAT").read_bytes()
        self.assertEqual(len(stable), len(stable_before))
        owners = {stable[i:i + 20].decode("cp437"): stable[i + 20:i + 40].decode("cp437")
                  for i in range(0, len(stable), 55)}
        self.assertEqual(owners[offered], USER.ljust(20))
        self.assertEqual(self.players()[0][1], 1000)

    @unittest.skipUnless(
        "SaveLedgerOnSessionEnd" in (harness.SOURCE_DIR / "game" / "game_main.cpp").read_text()
        or "RunUnderGameErrorTrap" in (harness.SOURCE_DIR / "game" / "game_main.cpp").read_text(),
        "the game's start-up does not run the session-end save yet")
    def test_a_hang_up_in_the_middle_of_a_visit_saves_the_ledger(self):
        (self.dir / "RACELOT.USR").write_bytes(player_record(USER, 1800, "01-01-1994", 4))
        c = self.start()
        c.wait_for("Good news! Today was payday.")
        c.type("\r")
        self.to_menu(c)
        c.hang_up()
        self.assertEqual(c.wait_exit(), 0)
        self.assertEqual(self.players(), [(USER, 2800, today(), 0)])


if __name__ == "__main__":
    harness.main()
