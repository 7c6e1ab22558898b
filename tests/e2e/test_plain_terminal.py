"""A caller whose terminal does not answer the ANSI request is turned away: two plain lines, a
3-second pause, the goodbye centred with blanks, and the drop file written back."""

import time

import harness
import dropfiles
from harness import Caller, DoorTest, door_dir, now_minute, write_config


class PlainTerminal(DoorTest):
    def test_caller_without_ansi_is_turned_away(self):
        folder = door_dir()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path)
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder, answers_ansi=False))
        caller.wait_for("Returning you to the BBS", timeout=15.0)
        shown = time.monotonic()
        self.assertEqual(caller.wait_exit(15.0), 0)
        # The pause is part of the behaviour (the caller must be able to read the lines).
        self.assertGreaterEqual(time.monotonic() - shown, 2.5)
        self.assertEqual(caller.screen.position_requests, 2, "two ANSI requests")

        text = caller.plain_received()
        after_requests = caller.received.decode("cp437").split("\x1b[6n")[-1]
        # Nothing but visible text (and the form feed of a cleared screen) after the requests.
        self.assertNotIn("\x1b", after_requests)
        lines = [line.rstrip("\r") for line in after_requests.replace("\x0c", "").split("\n")]
        start = lines.index("This Door requires ANSI.SYS compatibility!")
        self.assertEqual(lines[start + 1], "Returning you to the BBS")
        # The goodbye, centred with blanks: (80 - 27) / 2 rounds to 26, (80 - 35) / 2 to 22.
        thanks = [line for line in lines if "Thank you for using RACELOT" in line]
        self.assertEqual(thanks, [" " * 26 + "Thank you for using RACELOT"])
        reload = [line for line in lines if "reloads." in line]
        self.assertEqual(len(reload), 1)
        self.assertTrue(reload[0].startswith(" " * 22 + "Please wait while Test BBS reloads."),
                        repr(reload[0]))
        self.assertNotIn("PRESENTS", text)
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        self.assertFalse((folder / "RACELOT.USR").exists(), "a turned-away caller saves nothing")


if __name__ == "__main__":
    harness.main()
