"""The caller's time limit as the BBS hands it over: a caller with 1 minute left gets the title
screen, then "Sorry, but your time has expired!" at the first prompt and the goodbye; the drop file
comes back with the minutes that were left."""

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf


class TimeLimit(DoorTest):
    def test_caller_without_time_is_sent_back(self):
        folder = door_dir()
        lines = dropfiles.door_sys_lines((now_minute() - 10) % 1440)
        lines[17], lines[18] = "60", "1"
        write_lf(folder / "door.sys", lines)
        fixture = dropfiles.DropFixture(
            "DOOR.SYS", folder / "door.sys",
            text_changes={"door.sys": {17: lambda w: {"12-19-26"},
                                       19: dropfiles.minutes_texts(1)}},
            line_counts={"door.sys": 52})
        fixture.before = dropfiles.snapshot(folder)
        config = write_config(folder, fixture.drop_path)
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        caller.wait_for("Sorry, but your time has expired!", timeout=15.0)
        row, col = caller.find("Sorry, but your time has expired!")
        self.assertEqual(col, flows.centred_column("Sorry, but your time has expired!"))
        self.assertEqual(caller.colour(row, col), (12, 0))
        self.assertEqual(caller.wait_exit(10.0), 0)
        self.assertIn("Thank you for using RACELOT", caller.plain_received())
        self.assertNotIn("payday", caller.plain_received())
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        self.assertFalse((folder / "RACELOT.USR").exists(), "saved before the caller logged in")
        harness.check_visit_logged(self, folder, end="time", link="stdio", races=None, cash=None)


if __name__ == "__main__":
    harness.main()
