"""The caller's time warning: a caller who comes in with 5 minutes left gets the notice on row 24
at the first key wait, written with the cursor saved and restored, so that the game's rows 1 to 23,
the cursor and its colours are as without the notice; RACELOT_TIME_WARNINGS=off leaves row 24
blank."""

import re

import harness
import dropfiles
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf

NOTICE = re.compile(r"You have [45] minutes left\.")


class TimeWarning(DoorTest):
    def at_title(self, env):
        """A caller with 5 minutes left, at the title screen's pause."""
        folder = door_dir()
        lines = dropfiles.door_sys_lines((now_minute() - 10) % 1440)
        lines[17], lines[18] = "300", "5"
        write_lf(folder / "door.sys", lines)
        config = write_config(folder, folder / "door.sys")
        caller = self.track(Caller([str(config), "/FD"], cwd=folder, env=env))
        caller.wait_for("Press (ENTER) to Continue")
        return caller

    def settled(self, caller):
        """The screen once the door waits for a key: rows 1 to 23, row 24, the cursor."""
        caller.wait_until(lambda: caller.screen.cursor.y == 22, "the cursor on the pause line")
        caller.pump(1.0)
        with caller._lock:
            cursor = caller.screen.cursor
            where = (cursor.y + 1, cursor.x + 1, cursor.attrs.fg, cursor.attrs.bg,
                     cursor.attrs.bold)
        return [caller.row(r) for r in range(1, 24)], caller.row(24), where

    def test_the_notice_stands_on_row_24_and_leaves_the_screen_and_cursor_alone(self):
        quiet = self.at_title({"RACELOT_TIME_WARNINGS": "off"})
        quiet_rows, quiet_row24, quiet_cursor = self.settled(quiet)
        self.assertEqual(quiet_row24.strip(), "")

        warned = self.at_title({})
        warned.wait_until(lambda: NOTICE.search(warned.row(24)), "the notice on row 24")
        rows, row24, cursor = self.settled(warned)
        notice = NOTICE.search(row24).group(0)
        self.assertEqual(row24.strip(), notice)
        col = row24.find(notice) + 1
        self.assertEqual(col, (80 - len(notice)) // 2 + 1, "centred")
        self.assertEqual(warned.colour(24, col), (14, 0))
        self.assertEqual(rows, quiet_rows)
        self.assertEqual(cursor, quiet_cursor)


if __name__ == "__main__":
    harness.main()
