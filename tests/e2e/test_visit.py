"""A whole visit: payday, a race watched to the end and settled by the odds shown, a second race
after "play again", the stable file rewritten, quit; then a call again the same day finds the cash
carried over and no second payday."""

import struct

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config


def ledger_records(path):
    data = path.read_bytes()
    return [(data[i:i + 30].decode("cp437"), struct.unpack("<i", data[i + 30:i + 34])[0],
             data[i + 34:i + 44].decode("ascii"), struct.unpack("<h", data[i + 44:i + 46])[0])
            for i in range(0, len(data) - len(data) % 46, 46)]


class Visit(DoorTest):
    def test_two_races_then_a_second_call_the_same_day(self):
        folder = door_dir()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path, limit="5")
        stable_before = flows.stable_records(folder / "RACELOT.DAT")
        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)

        caller.type("P")
        card = flows.read_card(self, caller)
        self.assertEqual((card["race"], card["cash"]), (1, 1000))
        result = flows.bet_and_watch(self, caller, card, horse=1, bet=100)
        self.check_stable(folder, stable_before, card, result)

        caller.type("y")
        # The next race: same distance, the next number, the last results still up.
        caller.wait_until(lambda: "OFFICIAL PROGRAM" in caller.row(12)
                          and flows.HORSE_PROMPT in caller.row(22), "the second race card")
        second = flows.read_card(self, caller)
        self.assertEqual(second["race"], 2)
        self.assertEqual(second["distance"], card["distance"])
        self.assertEqual(second["track"], card["track"])
        self.assertEqual(second["cash"], result["cash"])
        self.assertEqual(caller.at(4, 27, 2), f"#{result['places'][0]}")
        stable_between = flows.stable_records(folder / "RACELOT.DAT")
        result2 = flows.bet_and_watch(self, caller, second, horse=2, bet=250)
        self.check_stable(folder, stable_between, second, result2)

        caller.type("N")
        flows.at_main_menu(self, caller)
        flows.quit_to_bbs(self, caller)
        today = dropfiles.today_mmddyyyy()
        self.assertEqual(ledger_records(folder / "RACELOT.USR"),
                         [("JOHN SMITH".ljust(30), result2["cash"], today, 2)])

        # Calling again the same day: no payday, the cash carried over.
        again = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, again)
        flows.at_main_menu(self, again)
        self.assertNotIn("payday", again.plain_received())
        again.type("p")
        card3 = flows.read_card(self, again)
        self.assertEqual((card3["race"], card3["cash"]), (3, result2["cash"]))
        again.type("@\r")
        flows.at_main_menu(self, again)
        flows.quit_to_bbs(self, again)
        # The race counted when its card came up, even though the caller went back with "@".
        self.assertEqual(ledger_records(folder / "RACELOT.USR"),
                         [("JOHN SMITH".ljust(30), result2["cash"], today, 3)])
        # One line a visit in the session log, the races run and the cash before and after.
        cash = result2["cash"]
        self.assertEqual([(v["caller"], v["end"], v["races"], v["cash"])
                          for v in harness.session_log(folder)],
                         [("JOHN SMITH", "quit", "2", f"0->{cash}"),
                          ("JOHN SMITH", "quit", "0", f"{cash}->{cash}")])

    def check_stable(self, folder, before, card, result):
        """The five runners' records are rewritten (last finish, wins); no other record moves."""
        after = flows.stable_records(folder / "RACELOT.DAT")
        self.assertEqual(len(after), len(before))
        expected = flows.expected_stable(card, result)
        for old, new in zip(before, after):
            if old[0] in expected:
                last, wins = expected[old[0]]
                self.assertEqual(new[:2], old[:2])
                self.assertEqual(new[2], last.ljust(10), old[0])
                self.assertEqual(new[3], f" {wins}".ljust(5), old[0])
            else:
                self.assertEqual(new, old)


if __name__ == "__main__":
    harness.main()
