"""The sysop console of a running node, end to end.

A door session runs in the background with its caller on a pseudo-terminal ("/FD"), the way a
BBS program on Linux starts it; the sysop attaches with racelot-sysop from a terminal of their
own (a tmux pane). The sysop keys from that terminal act on the session as from the node's local
keyboard: Up gives the caller 5 minutes, F10 chats, F5 shells out in the sysop's terminal, F8
sends the caller back to the BBS. Detaching leaves the session running; a second sysop is turned
away while one is attached.
"""

import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

SYSOP_BIN = os.environ.get(
    "RACELOT_SYSOP_BIN", str(Path(harness.BINARY).resolve().parent / "racelot-sysop"))
NODE = 2
MINUTES_LEFT = 60


def door_sys(minutes_left):
    """A DOOR.SYS for a remote caller on node 2, on the BBS's own connection (COM0:)."""
    return [
        "COM0:", "38400", "8", str(NODE), "38400", "Y", "N", "N", "N", "JOHN DOE",
        "SPRINGFIELD", "555-1234", "555-4321", "SECRET", "20", "7", "12-20-26",
        str(minutes_left * 60), str(minutes_left), "GR", "24", "N", "1", "1", "12-31-99", "5",
        "Z", "3", "4", "0", "9999", "01-01-70", "C:\\BBS", "C:\\BBS\\GEN", "SYSOP", "JD",
        "00:00", "Y", "Y", "Y", "14", "0", "12-19-26", "23:00", "22:00", "99", "0", "0", "0",
        "", "0", "0",
    ]


def wait_until(what, check, timeout=10.0, show=lambda: ""):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    raise AssertionError(f"{what} never happened\n{show()}")


class Tmux:
    """A private tmux server whose windows are the sysop's terminals, 80 x 25 each."""

    def __init__(self, env):
        self.socket = harness.tmux_socket()
        self.env = env
        self.windows = 0

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              check=True, capture_output=True, text=True).stdout

    def start(self, command):
        """Runs the command in a new window (kept open after it ends); returns its target."""
        settings = " ".join(f"{k}={shlex.quote(v)}" for k, v in self.env.items())
        line = f"env {settings} {command}; echo CLIENT-EXIT=$?; sleep 600"
        name = f"w{self.windows}"
        self.windows += 1
        if self.windows == 1:
            self.run("new-session", "-d", "-x", "80", "-y", "25", "-s", "sysop", "-n", name, line)
        else:
            self.run("new-window", "-d", "-t", "sysop", "-n", name, line)
        return f"sysop:{name}"

    def keys(self, target, *keys):
        self.run("send-keys", "-t", target, *keys)

    def type(self, target, text):
        self.run("send-keys", "-t", target, "-l", text)

    def screen(self, target):
        return self.run("capture-pane", "-p", "-t", target)

    def row(self, target, row):
        rows = self.screen(target).split("\n")
        return rows[row - 1] if row <= len(rows) else ""

    def wait_for(self, target, needle, timeout=10.0):
        wait_until(f"{needle!r} on the sysop's terminal", lambda: needle in self.screen(target),
                   timeout, lambda: self.screen(target))

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


def minutes_left(status_row):
    """The minutes left at the right of the status line's second row (columns 70 to 73)."""
    match = re.match(r"\s*(\d+)", status_row[69:73])
    return int(match.group(1)) if match else None


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopConsoleTest(unittest.TestCase):
    def setUp(self):
        self.dir = harness.door_dir()
        self.addCleanup(shutil.rmtree, self.dir, True)
        harness.write_lf(self.dir / "DOOR.SYS", door_sys(MINUTES_LEFT))
        harness.write_lf(self.dir / "RACELOT.CFG",
                         [str(self.dir / "DOOR.SYS"), "Test BBS", "Sam", "Sysop", "5"])
        # Inside a folder of the test's own: the socket folder is made by the door.
        sockets_parent = Path(tempfile.mkdtemp(prefix="racelot-sysop-", dir=harness.SOCKET_TMP))
        self.addCleanup(shutil.rmtree, sockets_parent, True)
        self.sockets = sockets_parent / "consoles"
        env = {"RACELOT_SYSOP_DIR": str(self.sockets)}
        self.socket = self.sockets / f"node{NODE}.sock"
        self.caller = harness.Caller(["RACELOT.CFG", "/FD"], cwd=self.dir, env=env)
        self.tmux = Tmux({**env, "SHELL": "/bin/sh", "PS1": "$ ", "TERM": "screen"})

    def tearDown(self):
        self.tmux.close()
        self.caller.close()

    def attach(self):
        target = self.tmux.start(f"{shlex.quote(SYSOP_BIN)} {NODE}")
        self.tmux.wait_for(target, "HOME=Help")
        return target

    def caller_sees(self, needle, timeout=10.0):
        self.caller.wait_for(needle, timeout)

    def status_minutes(self, target):
        return minutes_left(self.tmux.row(target, 25))

    def test_a_sysop_watches_and_runs_the_session_from_their_own_terminal(self):
        caller = self.caller
        self.caller_sees("Press (ENTER) to Continue")
        wait_until("the node's console socket", self.socket.exists, 10.0,
                   lambda: "is the sysop console offered in app/main.cpp?")
        # Only the door's own user may reach it.
        self.assertEqual(stat.S_IMODE(self.sockets.stat().st_mode), 0o700)
        self.assertTrue(stat.S_ISSOCK(self.socket.lstat().st_mode))
        self.assertEqual(stat.S_IMODE(self.socket.lstat().st_mode), 0o600)

        sysop = self.attach()
        self.assertIn("Press (ENTER) to Continue", self.tmux.screen(sysop))
        self.assertIn("JOHN DOE", self.tmux.row(sysop, 24))
        before = self.status_minutes(sysop)
        self.assertIsNotNone(before, self.tmux.screen(sysop))

        # Up: the caller gains 5 minutes (one less if a minute turned meanwhile).
        self.tmux.keys(sysop, "Up")
        wait_until("5 more minutes on the status line",
                   lambda: self.status_minutes(sysop) in (before + 5, before + 4), 10.0,
                   lambda: self.tmux.screen(sysop))
        # The status rows never reach the caller.
        self.assertNotIn("HOME=Help", caller.text())

        # One sysop at a time.
        second = self.tmux.start(f"{shlex.quote(SYSOP_BIN)} {NODE}")
        self.tmux.wait_for(second, "CLIENT-EXIT=1")
        self.assertIn("already has a sysop attached", self.tmux.screen(second))

        # F10: both sides type, both screens show it.
        self.tmux.keys(sysop, "F10")
        self.caller_sees("Sysop CHAT active at")
        self.tmux.wait_for(sysop, "Sysop CHAT active at")
        self.tmux.type(sysop, "hello caller")
        self.tmux.keys(sysop, "Enter")
        self.caller_sees("hello caller")
        self.tmux.wait_for(sysop, "hello caller")
        # An arrow key's sequence from the caller is only characters: no time, no chat end.
        caller.type("hi sysop\x1b[A\r")
        self.caller_sees("hi sysop")
        self.tmux.wait_for(sysop, "hi sysop")
        caller.pump(0.5)
        self.assertNotIn("CHAT ended", caller.text())
        self.assertIn(self.status_minutes(sysop), (before + 5, before + 4, before + 3))
        self.tmux.keys(sysop, "Escape")
        self.caller_sees("Sysop CHAT ended at")
        self.tmux.wait_for(sysop, "Sysop CHAT ended at")
        caller.type("\r")
        self.caller_sees("Press (ENTER) to Continue")
        self.tmux.wait_for(sysop, "Press (ENTER) to Continue")

        # Ctrl-] detaches; the session goes on, and the sysop comes back.
        self.tmux.keys(sysop, "C-]")
        self.tmux.wait_for(sysop, "CLIENT-EXIT=0")
        self.assertIn("detached from node 2", self.tmux.screen(sysop))
        caller.pump(0.3)
        self.assertIsNone(caller.process.poll())
        sysop = self.attach()
        self.assertIn("Press (ENTER) to Continue", self.tmux.screen(sysop))

        # F5: the shell runs in the sysop's terminal while the caller waits.
        self.tmux.keys(sysop, "F5")
        self.caller_sees("Sysop has exited to DOS ...")
        self.tmux.wait_for(sysop, "the caller waits")
        self.tmux.type(sysop, "echo SHELL-$((6*7))")
        self.tmux.keys(sysop, "Enter")
        self.tmux.wait_for(sysop, "SHELL-42")
        self.assertNotIn("SHELL-42", caller.text())
        self.tmux.type(sysop, "exit")
        self.tmux.keys(sysop, "Enter")
        self.caller_sees("I'm back. Thanks for waiting!")
        self.tmux.wait_for(sysop, "I'm back. Thanks for waiting!")
        caller.type("\r")
        self.caller_sees("Press (ENTER) to Continue")
        self.tmux.wait_for(sysop, "HOME=Help")
        shown = self.status_minutes(sysop)

        # F8: the caller goes back to the BBS with the minutes the sysop gave.
        self.tmux.keys(sysop, "F8")
        deadline = time.monotonic() + 20
        while caller.process.poll() is None and time.monotonic() < deadline:
            caller.pump(0.1)
        self.assertEqual(caller.wait_exit(30), 0)
        self.tmux.wait_for(sysop, "has ended")
        wait_until("the socket removed", lambda: not self.socket.exists())
        written = (self.dir / "DOOR.SYS").read_bytes().decode("cp437").splitlines()
        self.assertGreaterEqual(len(written), 19)
        self.assertIn(int(written[18]), (shown, shown - 1), "DOOR.SYS line 19, minutes left")
        # Without the sysop's 5 minutes the caller could have no more than the 60 handed over.
        self.assertGreaterEqual(int(written[18]), MINUTES_LEFT + 5 - 2)


if __name__ == "__main__":
    harness.main()
