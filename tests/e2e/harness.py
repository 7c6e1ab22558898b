"""The caller's side of an end-to-end test: the real racelot binary started the way a BBS
program starts a door, with a real terminal emulator (pyte) reading what the caller sees.

A door is started on a pseudo-terminal whose slave side is the door's standard input and output
("/FD", the BBS's own connection), or on a socket. The emulator decodes CP437, answers the ANSI
cursor-position request like a BBS terminal (unless told to play a plain terminal), and keeps an
80 x 25 screen that tests read by row and column (counted from 1, as the door counts them).
"""

import os
import pty
import select
import signal
import subprocess
import tempfile
import termios
import time
import tty
from pathlib import Path

import pyte

SOURCE_DIR = Path(os.environ.get("RACELOT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY = os.environ.get("RACELOT_BIN", str(SOURCE_DIR / "build" / "racelot"))


class CallerScreen(pyte.Screen):
    """An ANSI BBS terminal: answers ESC[6n when `answers_ansi` is set."""

    def __init__(self, reply, answers_ansi=True):
        super().__init__(80, 25)
        self._reply = reply
        self.answers_ansi = answers_ansi

    def write_process_input(self, data):
        if self.answers_ansi:
            self._reply(data.encode("ascii"))


class Caller:
    """One caller on a pseudo-terminal: the door's stdin/stdout are the slave side."""

    def __init__(self, args, cwd, env=None, answers_ansi=True, cooked=False):
        self.master, slave = pty.openpty()
        if not cooked:
            tty.setraw(slave)
        attrs = termios.tcgetattr(slave)
        self.screen = CallerScreen(self.send_bytes, answers_ansi)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()
        full_env = dict(os.environ)
        full_env.update(env or {})
        full_env.setdefault("RACELOT_PACING", "off")
        self.process = subprocess.Popen(
            [BINARY] + list(args), cwd=cwd, env=full_env, stdin=slave, stdout=slave,
            stderr=slave, start_new_session=True, close_fds=True)
        os.close(slave)
        del attrs

    def send_bytes(self, data):
        os.write(self.master, data)

    def type(self, text):
        """Types the text as the caller (Enter is "\\r")."""
        self.send_bytes(text.encode("cp437"))

    def pump(self, seconds=0.05):
        """Reads what the door sent during `seconds` into the emulator."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.received += data
            self.stream.feed(data.decode("cp437"))

    def row(self, row):
        """Row `row` (1..25) of the caller's screen as text."""
        return self.screen.display[row - 1]

    def cell(self, row, col):
        return self.screen.buffer[row - 1][col - 1]

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, needle, timeout=10.0):
        """Waits until `needle` is on the caller's screen; fails with the screen shown."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return
            if self.process.poll() is not None:
                self.pump(0.2)
                if needle in self.text():
                    return
                break
            self.pump(0.1)
        raise AssertionError(f"{needle!r} never appeared; the caller's screen:\n{self.text()}")

    def hang_up(self):
        """The caller drops the line: the master side closes."""
        os.close(self.master)
        self.master = -1

    def wait_exit(self, timeout=10.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the door did not end")

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


def door_dir():
    """A fresh door directory with the bundled stable file."""
    path = Path(tempfile.mkdtemp(prefix="racelot-e2e-"))
    stable = SOURCE_DIR / "data" / "RACELOT.DAT"
    if stable.exists():
        (path / "RACELOT.DAT").write_bytes(stable.read_bytes())
    return path


def write_lf(path, lines):
    """A text file as BBS programs on Linux write it: LF line ends."""
    Path(path).write_bytes(("\n".join(lines) + "\n").encode("cp437"))
