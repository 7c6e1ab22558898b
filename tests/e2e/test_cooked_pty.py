"""A stdio door started the way BBS programs on Linux start one: forkpty() with the
pseudo-terminal left cooked (echo and line mode on, Ctrl-C live), an LF-only DOOR.SYS whose COM
port is COM0:, and "/FD". The caller sees every key once, single keys act without Enter, Ctrl-C
does not end the door, and the line's settings come back when the door ends."""

import struct
import termios
import time

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf


def paid_today():
    return (b"JOHN SMITH".ljust(30) + struct.pack("<i", 1000)
            + dropfiles.today_mmddyyyy().encode() + struct.pack("<h", 0))


class CookedPty(DoorTest):
    def start(self, folder):
        logon = (now_minute() - 10) % 1440
        write_lf(folder / "door.sys", dropfiles.door_sys_lines(logon, com="COM0:"))
        fixture = dropfiles.DropFixture(
            "DOOR.SYS", folder / "door.sys",
            text_changes={"door.sys": {17: lambda w: {"12-19-26"},
                                       19: dropfiles.minutes_texts(dropfiles.MINUTES_LEFT)}},
            line_counts={"door.sys": 52})
        fixture.before = dropfiles.snapshot(folder)
        config = write_config(folder, fixture.drop_path)
        caller = self.track(Caller([str(config), "/FD"], cwd=folder, cooked=True,
                                   controlling=True))
        return fixture, caller

    def test_keys_are_seen_once_and_the_line_is_restored(self):
        folder = door_dir()
        first = now_minute()
        fixture, caller = self.start(folder)
        cooked = caller.slave_attrs
        self.assertTrue(cooked[3] & termios.ECHO and cooked[3] & termios.ICANON)
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)

        # One key, no Enter: the door reads it at once and echoes it once.
        mark = len(caller.received)
        caller.type("z")
        caller.wait_for("Invalid selection! Try Again!")
        self.assertEqual(bytes(caller.received[mark:]).count(b"z"), 1)
        # Ctrl-C is a character for the door, not a signal.
        caller.type("\x03")
        caller.pump(1.5)
        self.assertIsNone(caller.process.poll(), "Ctrl-C ended the door")
        flows.at_main_menu(self, caller)

        flows.quit_to_bbs(self, caller)
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        # The pair shares one set of settings: the master side shows what the door left.
        restored = termios.tcgetattr(caller.master)
        self.assertEqual(restored[3] & (termios.ECHO | termios.ICANON | termios.ISIG),
                         cooked[3] & (termios.ECHO | termios.ICANON | termios.ISIG))
        self.assertEqual(restored[1] & termios.OPOST, cooked[1] & termios.OPOST)

    def test_ctrl_s_holds_the_output_until_ctrl_q(self):
        folder = door_dir()
        _, caller = self.start(folder)
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        mark = len(caller.received)
        caller.type("\x13")
        caller.pump(0.3)
        caller.type("I")
        caller.pump(1.0)
        self.assertNotIn(b"How To Play!", bytes(caller.received[mark:]), "output went on")
        caller.type("\x11")
        caller.wait_for("How To Play!")
        # Neither key reached the menu's prompt.
        self.assertNotIn("Invalid selection", caller.plain_received())
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        flows.quit_to_bbs(self, caller)

    def test_closing_the_line_at_the_menu_ends_the_door(self):
        folder = door_dir()
        first = now_minute()
        fixture, caller = self.start(folder)
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        caller.hang_up()
        hung_up = time.monotonic()
        self.assertEqual(caller.wait_exit(30), 0)
        self.assertLess(time.monotonic() - hung_up, 3.0)
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        # The session ended in order after log-in: the ledger holds the day's payday.
        self.assertEqual((folder / "RACELOT.USR").read_bytes(), paid_today())


if __name__ == "__main__":
    harness.main()
