"""Callers who hold a node without hanging up: they stop reading (the door's output fills the
line), flood the door with keys, half-close their socket, or hold a Ctrl-S. Helpers shared by the
scripts that run such callers against the real racelot binary."""

import datetime
import fcntl
import os
import socket
import termios
import threading
import time

import dropfiles
import flows
import harness
from harness import Caller, TelnetCaller, door_dir, now_minute, write_config, write_lf

# The keys of a flood: the instructions, then Enter through their pages, over and over: every
# key the door takes makes it send a screenful.
FLOOD = b"I\r" * 2048


def align_to_minute(latest_second=15):
    """Waits until the minute has at least 60 - `latest_second` seconds to run, so that a caller
    with 2 minutes left keeps them long enough to reach the main menu on a loaded machine."""
    deadline = time.monotonic() + 65
    while datetime.datetime.now().second > latest_second and time.monotonic() < deadline:
        time.sleep(0.2)


def seconds_to_next_minute():
    now = datetime.datetime.now()
    return 60 - now.second - now.microsecond / 1e6


class Flood:
    """Sends the caller's keys without pause from a thread until stopped or the line refuses."""

    def __init__(self, send):
        self._send = send
        self._stop = False
        self.sent = 0
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            try:
                self.sent += self._send(FLOOD)
            except (BlockingIOError, InterruptedError):
                time.sleep(0.01)
            except OSError:
                return

    def stop(self):
        self._stop = True
        self._thread.join(5.0)


def pty_flood(caller):
    """Floods the door from a pty caller who no longer reads."""
    caller.stop_reading()
    os.set_blocking(caller.master, False)
    return Flood(lambda data: os.write(caller.master, data))


def socket_flood(caller):
    """Floods the door from a TCP caller who no longer reads."""
    caller.stop_reading()
    caller.client.setblocking(False)
    return Flood(lambda data: caller.client.send(data))


class SmallWindowCaller(TelnetCaller):
    """A TCP caller whose receive window and the door's send buffer are small, so that a door
    whose caller reads nothing has its output blocked after a few screens rather than megabytes.
    `bbs_side` is the BBS's own copy of the connection: it shows what waits unsent."""

    def __init__(self):
        harness.Terminal.__init__(self, True)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.client.connect(listener.getsockname())
        self.server, _ = listener.accept()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
        listener.close()
        self.fd = self.server.fileno()
        self.negotiations = []
        self._state = "data"
        self._command = 0
        self.stderr = b""
        self.bbs_side = os.dup(self.fd)
        self._start_reader()

    def unsent(self):
        """Bytes the door has sent that still wait on the BBS's side of the connection."""
        return int.from_bytes(fcntl.ioctl(self.bbs_side, termios.TIOCOUTQ, b"\0" * 4), "little")

    def close(self):
        super().close()
        if self.bbs_side >= 0:
            os.close(self.bbs_side)
            self.bbs_side = -1


def wait_for_blocked_output(test, caller, timeout=harness.SCREEN_WAIT):
    """Waits until the door's output has stood unsent for a second: the line is full."""
    deadline = time.monotonic() + timeout
    since = None
    while time.monotonic() < deadline:
        if caller.unsent() > 0:
            since = since or time.monotonic()
            if time.monotonic() - since >= 1.0:
                return
        else:
            since = None
        time.sleep(0.05)
    test.fail("the door's output never stood blocked")


def door_sys_fixture(folder, minutes_left, node="1"):
    """A DOOR.SYS for a caller with `minutes_left`, and what its write-back must look like."""
    lines = dropfiles.door_sys_lines((now_minute() - 10) % 1440)
    lines[3] = node
    lines[17], lines[18] = str(minutes_left * 60), str(minutes_left)
    write_lf(folder / "door.sys", lines)
    fixture = dropfiles.DropFixture(
        "DOOR.SYS", folder / "door.sys",
        text_changes={"door.sys": {17: lambda w: {"12-19-26"},
                                   19: dropfiles.minutes_texts(minutes_left)}},
        line_counts={"door.sys": 52})
    fixture.before = dropfiles.snapshot(folder)
    return fixture, write_config(folder, fixture.drop_path)


def door32_fixture(folder, caller, minutes_left):
    path = folder / "door32.sys"
    write_lf(path, ["2", str(caller.fd), "38400", "Mystic 1.12 A48", "42", "john smith",
                    "Johnny", "50", str(minutes_left), "1", "1"])
    fixture = dropfiles.DropFixture("DOOR32.SYS", path)
    fixture.before = dropfiles.snapshot(folder)
    return fixture, write_config(folder, path)


def ledger_saved(test, folder):
    """The caller's ledger was saved as on a hang-up: one record under the caller's name."""
    data = (folder / "RACELOT.USR").read_bytes()
    test.assertEqual(data.count(b"JOHN SMITH"), 1, data)


def pty_caller_at_menu(test, minutes_left):
    """A "/FD" caller with `minutes_left` at the main menu, early enough in a minute; the door
    folder, the drop file's fixture, the minute the door started and the caller."""
    folder = door_dir()
    fixture, config = door_sys_fixture(folder, minutes_left)
    align_to_minute()
    first = now_minute()
    caller = test.track(Caller([str(config), "/FD"], cwd=folder))
    flows.through_title(test, caller)
    flows.through_payday(test, caller)
    flows.at_main_menu(test, caller)
    return folder, fixture, first, caller


def check_ended_at_time_limit(test, folder, fixture, first, caller):
    """The door ended within seconds of the minute at which 1 minute is left, with exit code 0,
    the drop file written back and the ledger saved."""
    test.assertEqual(caller.wait_exit(seconds_to_next_minute() + 15), 0)
    dropfiles.check_write_back(test, fixture, folder, dropfiles.Window(first, now_minute()))
    ledger_saved(test, folder)
    test.assertFalse((folder / "KELVOR.ERR").exists())
