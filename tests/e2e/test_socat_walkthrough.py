"""The sysop's guide's walk-through, run as written: the door installed with `make install`'s
rules, a door folder set up by the guide's commands, socat in front of the door on a TCP port of
127.0.0.1, and a TELNET client that plays to the main menu and quits.

The commands come from the guide itself (docs/SYSOP.md, the blocks marked walkthrough:setup,
walkthrough:serve and walkthrough:call); only the installation prefix, the home folder and the
port are this test's own.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import pyte

import harness

SOURCE_DIR = Path(os.environ.get("RACELOT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY = Path(os.environ.get("RACELOT_BIN", SOURCE_DIR / "build" / "racelot"))
GUIDE = SOURCE_DIR / "docs" / "SYSOP.md"

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY_OPT, ECHO_OPT, SGA_OPT = 0, 1, 3


def guide_block(name):
    """The shell block that follows the marker <!-- walkthrough:NAME --> in the guide."""
    text = GUIDE.read_text(encoding="utf-8")
    match = re.search(r"<!-- walkthrough:%s -->\s*\n(\s*)```sh\n(.*?)\n\s*```" % name, text, re.S)
    if not match:
        raise AssertionError(f"the guide has no walkthrough:{name} block")
    indent = match.group(1)
    lines = match.group(2).split("\n")
    return "\n".join(line[len(indent):] if line.startswith(indent) else line for line in lines)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class TelnetCaller:
    """A TELNET client with an ANSI terminal: it agrees to binary, character-at-a-time and the
    door's echo, as telnet(1) does, and answers the door's cursor-position request."""

    def __init__(self, host, port):
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.create_connection((host, port), timeout=1)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.sock.settimeout(0.1)
        self.screen = pyte.Screen(80, 25)
        self.screen.write_process_input = lambda data: self.sock.sendall(data.encode("ascii"))
        self.stream = pyte.Stream(self.screen)
        self.closed = False
        self.pending = b""
        self.offered = set()  # the options the door said it WILL do

    def type(self, text):
        self.sock.sendall(text.encode("cp437"))

    def _negotiate(self, command, option):
        if command == WILL:
            self.offered.add(option)
            self.sock.sendall(bytes([IAC, DO if option in (BINARY_OPT, ECHO_OPT, SGA_OPT) else DONT,
                                     option]))
        elif command == DO:
            self.sock.sendall(bytes([IAC, WILL if option in (BINARY_OPT, SGA_OPT) else WONT,
                                     option]))

    def _take(self, data):
        data = self.pending + data
        self.pending = b""
        text = bytearray()
        i = 0
        while i < len(data):
            byte = data[i]
            if byte != IAC:
                text.append(byte)
                i += 1
                continue
            if i + 1 >= len(data):
                self.pending = data[i:]
                break
            command = data[i + 1]
            if command == IAC:
                text.append(IAC)
                i += 2
            elif command in (WILL, WONT, DO, DONT):
                if i + 2 >= len(data):
                    self.pending = data[i:]
                    break
                self._negotiate(command, data[i + 2])
                i += 3
            elif command == SB:
                end = data.find(bytes([IAC, SE]), i)
                if end < 0:
                    self.pending = data[i:]
                    break
                i = end + 2
            else:
                i += 2
        self.stream.feed(bytes(text).decode("cp437"))

    def pump(self, seconds=0.1):
        deadline = time.monotonic() + seconds
        while not self.closed and time.monotonic() < deadline:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                self.closed = True
                break
            if not data:
                self.closed = True
                break
            self._take(data)

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, needle, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return
            if self.closed:
                break
            self.pump()
        raise AssertionError(f"{needle!r} never appeared; the caller's screen:\n{self.text()}")

    def wait_hang_up(self, timeout=20):
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self.pump()
        return self.closed

    def close(self):
        self.sock.close()


class SocatWalkThrough(unittest.TestCase):
    def setUp(self):
        if shutil.which("socat") is None:
            self.fail("socat is needed for the walk-through (apt-get install socat)")
        self.root = Path(tempfile.mkdtemp(prefix="walk-"))
        self.prefix = self.root / "prefix"
        self.home = self.root / "home"
        self.home.mkdir()
        install = subprocess.run(
            ["cmake", "--install", str(BINARY.parent), "--prefix", str(self.prefix)],
            capture_output=True, text=True)
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        self.port = free_port()
        self.env = dict(os.environ)
        self.env.update(HOME=str(self.home), PATH=f"{self.prefix / 'bin'}:{os.environ['PATH']}")
        self.env.pop("RACELOT_TELNET", None)
        self.env.pop("RACELOT_PACING", None)
        self.server = None

    def tearDown(self):
        if self.server is not None and self.server.poll() is None:
            os.killpg(self.server.pid, signal.SIGTERM)
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.server.pid, signal.SIGKILL)
                self.server.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def ours(self, block):
        """A guide block with this test's prefix and port."""
        block = block.replace("PREFIX=/usr/local", f"PREFIX={self.prefix}")
        return block.replace("2323", str(self.port))

    def test_a_telnet_caller_plays_to_the_main_menu_and_quits(self):
        setup = subprocess.run(["sh", "-e", "-c", self.ours(guide_block("setup"))], env=self.env,
                               cwd=self.home, capture_output=True, text=True)
        self.assertEqual(setup.returncode, 0, setup.stdout + setup.stderr)
        door_folder = self.home / "racelot-test"

        self.server = subprocess.Popen(["sh", "-e", "-c", self.ours(guide_block("serve"))],
                                       env=self.env, cwd=self.home, start_new_session=True)
        call = self.ours(guide_block("call")).split()
        self.assertEqual(call[0], "telnet")
        caller = TelnetCaller(call[1], int(call[2]))
        try:
            caller.wait_for("PRESENTS")
            caller.wait_for("Press (ENTER) to Continue")
            caller.type("\r")
            caller.wait_for("Good news! Today was payday.")
            caller.type("\r")
            caller.wait_for("Main Menu")
            caller.wait_for("Enter Your Command?")
            # Without the door's echo and character mode, telnet(1) would stay in line mode and
            # echo every key itself.
            self.assertLessEqual({ECHO_OPT, SGA_OPT}, caller.offered)
            caller.type("Q")
            caller.wait_for("Thank you for using RACELOT")
            self.assertTrue(caller.wait_hang_up(), "the door did not hang up after Quit")
        finally:
            caller.close()

        players = subprocess.run(["racelot-admin", "-d", str(door_folder), "players"],
                                 env=self.env, capture_output=True, text=True)
        self.assertEqual(players.returncode, 0, players.stderr)
        self.assertRegex(players.stdout, r"1  JOE CALLER\s+1000\s")
        self.assertIn(b"Joe Caller", (door_folder / "RACELOT.BLT").read_bytes())
        self.assertTrue((door_folder / "RACELOTG.BLT").exists())
        self.assertFalse((door_folder / "KELVOR.ERR").exists())


if __name__ == "__main__":
    harness.main()
