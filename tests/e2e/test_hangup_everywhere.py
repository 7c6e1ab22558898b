"""The caller drops the line at every prompt of the game: the title, the payday news, the main
menu, the horse and the bet, during the race, the play-again question, the auction's question,
the top-ten question and a press-Enter pause. Each time the real racelot binary (a DOOR.SYS door
on the caller's own connection, "/FD") must end within 3 seconds with exit code 0, write the drop
file back, keep the ledger as the log-in left it (saved once the caller is logged in, untouched
before), and leave every game file well-formed."""

import datetime
import struct
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

USER = "JOHN TESTER"
RECORD = 46
HORSE = 55


def door_sys():
    return ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", USER, "Springfield",
            "555-1212", "555-1212", "secret", "100", "5", "01/01/94", "3600", "60", "GR", "24",
            "N", "1", "1", "12/31/99", "7", "Z", "0", "0", "0", "9999"] + [""] * 21


def today():
    return datetime.date.today().strftime("%m-%d-%Y")


def player_record(name, cash, date, races):
    return (name.upper().ljust(30)[:30].encode("cp437") + struct.pack("<i", cash) +
            date.encode("ascii") + struct.pack("<h", races))


def players(path):
    data = path.read_bytes() if path.exists() else b""
    return data, [(data[i:i + 30].decode("cp437").rstrip(),
                   struct.unpack("<i", data[i + 30:i + 34])[0],
                   data[i + 34:i + 44].decode("cp437"),
                   struct.unpack("<h", data[i + 44:i + 46])[0])
                  for i in range(0, len(data) - RECORD + 1, RECORD)]


# Each case: the ledger the caller arrives with (None: a new player), the steps to the prompt as
# (text to wait for, keys to type), the text of the prompt at which the line drops, and whether the
# ledger must then hold the caller (logged in) or be as it was.
NEW_DAY = ("PRESENTS", "\r"), ("Good news! Today was payday.", "\r")
MENU = NEW_DAY + (("Enter Your Command?", "P"),)
CASES = [
    ("title", None, (), "PRESENTS", False),
    ("payday", None, (("PRESENTS", "\r"),), "Good news! Today was payday.", False),
    ("menu", None, NEW_DAY, "Enter Your Command?", True),
    ("horse", None, MENU, "Enter your Horse number <1-5>", True),
    ("bet", None, MENU + (("Enter your Horse number", "1\r"),), "Enter your Wager", True),
    ("race", None, MENU + (("Enter your Horse number", "1\r"), ("Enter your Wager", "10\r")),
     None, True),
    ("play again", None,
     MENU + (("Enter your Horse number", "1\r"), ("Enter your Wager", "10\r")),
     "Do you want to play again <Y/N> ?", True),
    ("auction", (2500, "today", 0), (("PRESENTS", "\r"), ("Enter Your Command?", "B")),
     "Do you want buy this horse <Y/N> ?", True),
    ("top-ten question", (1000, "today", 6),
     (("PRESENTS", "\r"), ("PRESENTS", "\r"), ("You have played the total", "\r")),
     "Would you like to see the Top Ten List?", False),
    ("press Enter", None, NEW_DAY + (("Enter Your Command?", "V"),),
     "Press (ENTER) to Continue", True),
]


class HangUpEverywhere(unittest.TestCase):
    def visit(self, ledger, steps, prompt):
        folder = harness.door_dir()
        harness.write_lf(folder / "DOOR.SYS", door_sys())
        harness.write_lf(folder / "RACELOT.CFG",
                         [str(folder / "DOOR.SYS"), "Test BBS", "Sys", "Op", "5"])
        if ledger:
            cash, date, races = ledger
            (folder / "RACELOT.USR").write_bytes(
                player_record(USER, cash, today() if date == "today" else date, races))
        before = {name: (folder / name).read_bytes()
                  for name in ("DOOR.SYS", "RACELOT.DAT", "RACELOT.USR") if (folder / name).exists()}
        caller = harness.Caller(["RACELOT.CFG", "/FD"], cwd=folder)
        self.addCleanup(caller.close)
        for text, keys in steps:
            caller.wait_for(text)
            caller.type(keys)
            # The same text may stand on the next screen too (the title under the log-in).
            caller.pump(0.3)
        if prompt:
            caller.wait_for(prompt, timeout=60)
        else:
            # The race is run for some seconds after the bet: drop the line in the middle of it.
            caller.pump(1.0)
            self.assertNotIn("play again", caller.text())
        caller.hang_up()
        dropped = time.monotonic()
        code = caller.wait_exit(10)
        return folder, before, code, time.monotonic() - dropped

    def check_files(self, folder, before, logged_in):
        # The drop file went back to the BBS: rewritten with the door's CR LF line ends.
        drop = (folder / "DOOR.SYS").read_bytes()
        self.assertNotEqual(drop, before["DOOR.SYS"])
        self.assertTrue(drop.endswith(b"\r\n"))
        self.assertEqual(drop.split(b"\r\n")[9].decode("cp437"), USER)

        data, records = players(folder / "RACELOT.USR")
        self.assertEqual(len(data) % RECORD, 0, "a torn player record")
        mine = [r for r in records if r[0] == USER]
        if logged_in:
            self.assertEqual(len(mine), 1, "the ledger is saved once")
            self.assertEqual(mine[0][2], today())
        else:
            self.assertEqual(data, before.get("RACELOT.USR", b""), "the ledger was touched")

        stable = (folder / "RACELOT.DAT").read_bytes()
        self.assertEqual(len(stable), len(before["RACELOT.DAT"]))
        for at in range(0, len(stable), HORSE):
            int(stable[at + 50:at + 55].decode("cp437"))  # the wins stay a number
        score_file = folder / "RACELOT.BUL"
        if score_file.exists():
            lines = score_file.read_bytes().split(b"\r\n")
            self.assertGreaterEqual(len(lines), 12, lines)
        self.assertFalse((folder / "KELVOR.ERR").exists(),
                         (folder / "KELVOR.ERR").read_bytes() if (folder / "KELVOR.ERR").exists()
                         else "")

    def test_a_hang_up_at_each_prompt_ends_cleanly(self):
        for name, ledger, steps, prompt, logged_in in CASES:
            with self.subTest(prompt=name):
                folder, before, code, seconds = self.visit(ledger, steps, prompt)
                self.assertEqual(code, 0)
                self.assertLess(seconds, 3.0, "the door took too long to notice the hang-up")
                self.check_files(folder, before, logged_in)


if __name__ == "__main__":
    harness.main()
