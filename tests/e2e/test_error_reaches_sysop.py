"""Where a failure is written down when the door's folder takes nothing: a door folder the door's
user may not write (the guide's chown step skipped; the door run as `nobody`) ends the visit with
a plain line to the caller that says why, and both the error log's line and the visit's log line
reach the system log (here a log socket of the test's own). A run-time error in a folder the
door may write (no stable file when the caller races) shows the caller the error's words too."""

import os
import pwd
import select
import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dropfiles  # noqa: E402
import flows  # noqa: E402
import harness  # noqa: E402
from harness import Caller, DoorTest, door_dir, now_minute, write_config  # noqa: E402

TAG = "racelot["


class LogSocket:
    """A datagram socket standing in for /dev/log; what the door sends, message by message."""

    def __init__(self):
        self.path = str(harness.SOCKET_TMP / f"syslog-{time.monotonic_ns()}")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(self.path)
        os.chmod(self.path, 0o666)  # the door's user sends to it

    def messages(self, count, timeout=harness.SCREEN_WAIT):
        """The next `count` messages without their syslog header (priority, time, tag)."""
        got = []
        deadline = time.monotonic() + timeout
        while len(got) < count and time.monotonic() < deadline:
            ready, _, _ = select.select([self.sock], [], [], 0.1)
            if ready:
                record = self.sock.recv(65536).decode("utf-8")
                got.append(record[record.index("]: ", record.index(TAG)) + 3:])
        return got

    def close(self):
        self.sock.close()
        os.unlink(self.path)


def can_reach(user, *paths):
    """True when `user` can open each path (the script's folders are the test user's own)."""
    probe = subprocess.run(["/bin/sh", "-c", 'for p; do test -r "$p" || exit 1; done', "-", *paths],
                           preexec_fn=lambda: harness.become_user(user), check=False)
    return probe.returncode == 0


class ErrorReachesSysop(DoorTest):
    def setUp(self):
        super().setUp()
        self.log = LogSocket()
        self.addCleanup(self.log.close)

    def test_a_folder_the_door_may_not_write_tells_the_caller_and_the_system_log(self):
        if os.geteuid() != 0:
            self.skipTest("running the door as another user (nobody) needs root")
        nobody = pwd.getpwnam("nobody")
        # The door folder is the test's (root's): nobody reads it but may not write it. The
        # BBS's node folder with the drop file belongs to nobody, as a BBS's own would.
        folder = door_dir()
        folder.chmod(0o755)
        # The door looks up the upper-cased command line without regard to case: nobody reads
        # the folders above the door folder.
        harness.SCRIPT_TMP.chmod(0o755)
        harness.SOCKET_TMP.chmod(0o755)
        node = folder.parent / f"{folder.name}-node"
        node.mkdir()
        fixture = dropfiles.prepare(dropfiles.door_sys, node, (now_minute() - 10) % 1440)
        os.chown(node, nobody.pw_uid, nobody.pw_gid)
        os.chown(fixture.drop_path, nobody.pw_uid, nobody.pw_gid)
        config = write_config(folder, fixture.drop_path)
        if not can_reach(nobody, harness.BINARY, config, fixture.drop_path, folder.parent.parent):
            self.skipTest("nobody cannot reach the door or its folders (a private TMPDIR's parent)")
        before = sorted(p.name for p in folder.iterdir())

        caller = self.track(Caller([str(config), "/FD"], cwd=folder, user=nobody,
                                   env={"RACELOT_SYSLOG_SOCKET": self.log.path}))
        flows.through_title(self, caller)
        caller.wait_for("ERROR! Permission denied")
        self.assertEqual(caller.wait_exit(), 0)
        told = next(line for line in caller.plain_received().splitlines() if "ERROR!" in line)
        self.assertRegex(told, r"^ERROR! Permission denied \(cannot \w+ \S*RACELOT\.USR\S*: "
                               r"Permission denied\)\. The door has to stop; please tell the sysop\.$")

        error_line, visit_line = self.log.messages(2)
        self.assertRegex(error_line, r"^Kelvor: ERROR #  70  in Line 0  ON \d\d-\d\d-\d{4} AT "
                                     r"\d\d:\d\d:\d\d \(KELVOR\.ERR not written: cannot \w+ "
                                     r"\S*KELVOR\.ERR\S*: Permission denied\)$")
        visit = harness.logfmt(visit_line)
        self.assertEqual((visit["caller"], visit["end"], visit["code"]), ("JOHN SMITH", "error", "70"))
        self.assertIn("RACELOT.USR", visit["cause"])
        self.assertRegex(visit["log_failure"], r"RACELOT\.LOG\S*: Permission denied$")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), before, "nothing written")

    def test_a_run_time_error_shows_the_caller_its_words(self):
        folder = door_dir()
        (folder / "RACELOT.DAT").unlink()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path)
        caller = self.track(Caller([str(config), "/FD"], cwd=folder,
                                   env={"RACELOT_SYSLOG_SOCKET": self.log.path}))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        caller.type("P")
        caller.wait_for("ERROR! File not found")
        self.assertEqual(caller.wait_exit(), 0)
        self.assertRegex(caller.plain_received(),
                         r"\(cannot open \S*RACELOT\.DAT: No such file or directory\)\. The door")
        self.assertTrue((folder / "KELVOR.ERR").read_text().startswith("Kelvor: ERROR #  53 "))
        harness.check_visit_logged(self, folder, end="error", code="53")
        self.assertEqual(self.log.messages(1, timeout=0.5), [], "the folder took both logs")


if __name__ == "__main__":
    harness.main()
