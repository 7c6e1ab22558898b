"""A caller who sits at the menu for a minute: around the 50th second of quiet the door closes
and re-opens its port (the idle refresh), on standard input and output and on a serial line
alike. The caller's line must survive it: the next key still works, and the caller is not taken
for gone."""

import subprocess
import time

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, SerialCaller, door_dir, now_minute, write_config

QUIET_SECONDS = 58


class IdleRefresh(DoorTest):
    def test_the_line_survives_the_idle_refresh(self):
        callers = {}
        for line in ("standard input and output", "serial line"):
            folder = door_dir()
            fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
            config = write_config(folder, fixture.drop_path)
            if line == "serial line":
                caller = self.track(SerialCaller())
                caller.process = subprocess.Popen(
                    [harness.BINARY, str(config)], cwd=folder,
                    env=harness.door_environment({"RACELOT_COM1": caller.device}),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, start_new_session=True)
                self.addCleanup(caller.process.kill)
            else:
                caller = self.track(Caller([str(config), "/FD"], cwd=folder))
            callers[line] = caller
        for line, caller in callers.items():
            flows.through_title(self, caller, timeout=20.0)
            if isinstance(caller, SerialCaller):
                caller.release_slave()
            flows.through_payday(self, caller)
            flows.at_main_menu(self, caller)
        # Both sit quietly through the refresh window.
        quiet_until = time.monotonic() + QUIET_SECONDS
        while time.monotonic() < quiet_until:
            for caller in callers.values():
                caller.pump(0.1)
        for line, caller in callers.items():
            with self.subTest(line=line):
                self.assertIsNone(caller.process.poll(), "the door took the caller for gone")
                caller.type("I")
                caller.wait_for("How To Play!", timeout=10.0)
                caller.wait_for("Press (ENTER) to Continue")
                caller.type("\r")
                flows.at_main_menu(self, caller)
                caller.type("Q")
                self.assertEqual(caller.wait_exit(15.0), 0)
                self.assertIn("Thank you for using RACELOT", caller.plain_received())


if __name__ == "__main__":
    harness.main()
