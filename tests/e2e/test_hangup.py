"""The caller hangs up in the middle of a race, or the BBS signals the door: the door ends at once
with exit code 0, writes the drop file back without the closing messages, saves the
ledger (the day's payday and the counted race, the stake of the unfinished race lost) and leaves
the stable file whole."""

import os
import signal
import struct

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf

# A caller whose last visit was on an earlier day, with $350 left.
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
                folder, card, fixture, window = self.hang_up_during_race(how, controlling)
                dropfiles.check_write_back(self, fixture, folder, window)
                # The ledger is saved with the day's payday and the race that was counted.
                name, _, date, races = ledger(folder)
                self.assertEqual((name, date, races),
                                 ("JOHN SMITH".ljust(30), dropfiles.today_mmddyyyy(), 1))
                self.check_stable_whole(folder, fixture, card)
                self.assertFalse((folder / "KELVOR.ERR").exists())

    def test_hang_up_during_a_race_does_not_hand_back_the_stake(self):
        # A caller who sees the chosen horse trailing must not be able to hang up and keep the
        # money: once the race is under way the bet is at stake.
        folder, card, _, _ = self.hang_up_during_race("caller's side of the line closes", False)
        _, cash, _, _ = ledger(folder)
        self.assertEqual(cash, settled_cash(folder, card, before=1350, horse=3, bet=200),
                         "the bet of a race under way came back to the caller")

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
        # The door ends on the lost line at once; the bound only keeps a hang from stalling the
        # suite on a machine that is busy with other work.
        code = caller.wait_exit(30.0)
        self.assertEqual(code, 0)
        # Nobody is listening: no goodbye.
        self.assertNotIn(b"Thank you", bytes(caller.received[mark:]))
        visit = harness.check_visit_logged(self, folder, caller="JOHN SMITH", end="carrier",
                                           races="1")
        self.assertTrue(visit["cash"].startswith("350->"), visit)
        # The ledger and the stable are checked apart from the BBS's own files.
        fixture.before.pop("RACELOT.USR")
        return folder, card, fixture, dropfiles.Window(first, now_minute())

    def check_stable_whole(self, folder, fixture, card):
        """No record torn or moved; at most the five runners' records rewritten."""
        before = flows.stable_records_of(fixture.before["RACELOT.DAT"])
        after = flows.stable_records(folder / "RACELOT.DAT")
        self.assertEqual(len(after), len(before))
        runners = {r["name"] for r in card["runners"].values()}
        for old, new in zip(before, after):
            if old[0] not in runners:
                self.assertEqual(new, old)
            else:
                self.assertEqual(new[:2], old[:2])


def ledger(folder):
    data = (folder / "RACELOT.USR").read_bytes()
    assert len(data) == 46, f"ledger of {len(data)} bytes"
    return (data[:30].decode("cp437"), struct.unpack("<i", data[30:34])[0],
            data[34:44].decode("ascii"), struct.unpack("<h", data[44:46])[0])


def settled_cash(folder, card, before, horse, bet):
    """The cash after the race: the stake lost, unless the door settled the race on the way out
    (then the stable file shows the winner) and the chosen horse won."""
    for record in flows.stable_records(folder / "RACELOT.DAT"):
        if record[2] == "Big Win".ljust(10) and record[0] == card["runners"][horse]["name"] \
                and record[3] != card["runners"][horse]["wins"]:
            return before + bet * (card["odds"][horse] + 1)
    return before - bet


if __name__ == "__main__":
    harness.main()
