"""The caller's TCP connection handed over as an inherited socket (DOOR32.SYS comm type 2), with a
TELNET client on the far end of a real connection on 127.0.0.1.

- In automatic mode the door starts speaking TELNET when the client's first command arrives and
  offers to echo; the client's negotiations never disturb the door.
- The client closing the connection ends the door within 3 seconds with exit code 0.
"""

import os
import select
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import pyte  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, NAWS = 1, 3, 31


class TelnetCaller:
    """A small TELNET client: strips commands, records the door's offers, feeds an emulator."""

    def __init__(self, sock):
        self.sock = sock
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.offers = []
        self.state = 0
        self.verb = 0

    def send(self, data):
        self.sock.sendall(data)

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.sock], [], [], 0.05)
            if not ready:
                continue
            data = self.sock.recv(65536)
            if not data:
                return
            text = bytearray()
            for b in data:
                if self.state == 0:
                    if b == IAC:
                        self.state = 1
                    else:
                        text.append(b)
                elif self.state == 1:
                    if b in (WILL, WONT, DO, DONT):
                        self.verb, self.state = b, 2
                    elif b == SB:
                        self.state = 3
                    else:
                        if b == IAC:
                            text.append(IAC)
                        self.state = 0
                elif self.state == 2:
                    self.offers.append((self.verb, b))
                    self.state = 0
                elif self.state == 3:
                    self.state = 4 if b == IAC else 3
                elif self.state == 4:
                    self.state = 0 if b == SE else 3
            decoded = bytes(text).decode("cp437")
            if "\x1b[6n" in decoded:
                self.send(b"\x1b[25;80R")  # an ANSI terminal answers the position request
            self.stream.feed(decoded)

    def text(self):
        return "\n".join(self.screen.display)

    def wait_for(self, needle, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return
            self.pump(0.1)
        raise AssertionError(f"{needle!r} never appeared; the caller's screen:\n{self.text()}")


def test_telnet_caller_on_an_inherited_socket():
    folder = harness.door_dir()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    door_side, _ = listener.accept()
    listener.close()
    handle = door_side.fileno()
    harness.write_lf(folder / "DOOR32.SYS", [
        "2", str(handle), "38400", "Test BBS 1.0", "1", "Jane Caller", "Jane", "100", "60", "1", "1"])
    harness.write_lf(folder / "RACELOT.CFG", [str(folder / "DOOR32.SYS"), "Test BBS", "John", "Sysop", "3"])
    env = dict(os.environ, RACELOT_PACING="off")
    env.pop("RACELOT_TELNET", None)
    door = subprocess.Popen([harness.BINARY, "RACELOT.CFG"], cwd=folder, env=env, pass_fds=[handle],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    door_side.close()
    caller = TelnetCaller(client)
    try:
        # What a real client sends at once: its own negotiations.
        caller.send(bytes([IAC, DO, SGA, IAC, WILL, NAWS]))
        caller.wait_for("Continue")
        assert (WILL, ECHO) in caller.offers, f"no WILL ECHO among {caller.offers}"
        assert (DONT, NAWS) in caller.offers, "window size not refused"
        caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))  # in the middle of the session
        caller.pump(0.5)
        assert door.poll() is None

        started = time.monotonic()
        client.close()
        code = door.wait(10)
        took = time.monotonic() - started
        assert code == 0, f"exit code {code}"
        assert took < 3.0, f"the door took {took:.1f} s to end"
        assert door.stderr.read() == b"", "the door wrote to standard error"
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()


if __name__ == "__main__":
    harness.main()
