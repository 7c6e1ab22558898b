"""The caller's and the sysop's sides of an end-to-end test: the real racelot binary started the
way a BBS program starts a door, with a real terminal emulator (pyte) reading what the caller sees.

A door is started with the caller on
- a pseudo-terminal whose slave side is the door's standard input and output ("/FD", the BBS's
  own connection), optionally as the door's controlling terminal the way forkpty() leaves it;
- a TCP socket on 127.0.0.1 handed to the door as an inherited descriptor (DOOR32.SYS), with a
  small TELNET client on the far end;
- a pseudo-terminal pair standing in for a serial line (RACELOT_COM1 names the slave side), while
  the door itself runs in a tmux pane that plays the sysop's local screen.

The emulator decodes CP437 (or UTF-8, as an ordinary Linux terminal does, when told), answers the
ANSI cursor-position request from its own cursor like a BBS terminal or xterm (unless told to play
a plain terminal), and keeps an 80 x 25 screen that tests read by row and column
(counted from 1, as the door counts them) and by PC colour number (0 black ... 15 bright white).

Scripts call `main()`: it runs the unittest cases, saves the caller's screen (and the sysop's
pane) as text next to the test log when a case fails (the caller's also as a CP437 ANSI file, and
as PNG where Pillow or ansilove is installed), and ends with a line "N passed, N failed" and a
nonzero exit code on failure.
"""

import atexit
import codecs
import datetime
import os
import pty
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import unittest
from pathlib import Path

import fcntl

import pyte

# Every script keeps what it makes in a temporary folder of its own, removed when it ends, so that
# runs side by side on one machine never meet: the temporary files of the tests and of the doors
# (TMPDIR), the sysop consoles' sockets (RACELOT_SYSOP_DIR) and the tmux servers' sockets
# (TMUX_TMPDIR; every server also has its own name).
SCRIPT_TMP = Path(tempfile.mkdtemp(prefix="racelot-e2e-"))
# A socket's path holds at most 107 bytes: below a TMPDIR too deep for that, the sockets go to a
# private folder of the script's own in /tmp, which goes at the end too.
SOCKET_TMP = (SCRIPT_TMP if len(str(SCRIPT_TMP)) <= 60
              else Path(tempfile.mkdtemp(prefix="racelot-sock-", dir="/tmp")))
tempfile.tempdir = str(SCRIPT_TMP)
os.environ["TMPDIR"] = str(SCRIPT_TMP)
os.environ["TMUX_TMPDIR"] = str(SOCKET_TMP)
os.environ["RACELOT_SYSOP_DIR"] = str(SOCKET_TMP / "consoles")

# How long a screen may take to show what a test waits for: generous, because the sanitizer
# build runs many doors at once in CI; only a failing test ever waits this long.
SCREEN_WAIT = 30.0
SOURCE_DIR = Path(os.environ.get("RACELOT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY = os.environ.get("RACELOT_BIN", str(SOURCE_DIR / "build" / "racelot"))
ARTIFACTS = Path(os.environ.get("RACELOT_E2E_ARTIFACTS", Path.cwd() / "e2e-artifacts"))

# pyte's colour names by SGR number 30-37 / 40-47, as PC colour numbers (the bright half is the
# bold attribute on top).
PC_COLOUR = {"black": 0, "blue": 1, "green": 2, "cyan": 3, "red": 4, "magenta": 5, "brown": 6,
             "white": 7}


class CallerScreen(pyte.Screen):
    """An ANSI BBS terminal: answers ESC[6n when `answers_ansi` is set, `answer_delay` seconds
    later (a slow line's round trip)."""

    def __init__(self, reply, answers_ansi=True):
        super().__init__(80, 25)
        self._reply = reply
        self.answers_ansi = answers_ansi
        self.answer_delay = 0.0
        self.position_requests = 0

    def report_device_status(self, mode):
        if mode == 6:
            self.position_requests += 1
        if self.answers_ansi:
            super().report_device_status(mode)

    def write_process_input(self, data):
        if self.answer_delay > 0:
            threading.Timer(self.answer_delay, self._reply, [data.encode("ascii")]).start()
        else:
            self._reply(data.encode("ascii"))


class Terminal:
    """The caller's screen and keyboard; subclasses provide the line (`_read`, `send_bytes`)."""

    name = "caller"

    def __init__(self, answers_ansi, charset="cp437"):
        self.screen = CallerScreen(self.send_bytes, answers_ansi)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()
        # The terminal's character set ("cp437" or "utf8"); bytes it cannot read are noted.
        self.charset = charset
        self._decoder = codecs.getincrementaldecoder(charset)()
        self.unreadable = False
        self.process = None
        # A reader thread takes in what the door sends as it arrives, so that the terminal
        # answers the ANSI request at once even while a test is busy with another caller.
        self._lock = threading.RLock()
        self._stop = False
        self._line_open = True
        self._reader = None

    # -- the line ------------------------------------------------------------------------------
    def _fileno(self):
        raise NotImplementedError

    def _read_raw(self):
        """What the line has: bytes, b"" once it is closed, None when nothing can be read now."""
        raise NotImplementedError

    def _take(self, data):
        self.feed(data)

    def _start_reader(self):
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    def _read_loop(self):
        while not self._stop:
            fd = self._fileno()
            if fd < 0:
                break
            try:
                ready, _, _ = select.select([fd], [], [], 0.05)
            except (OSError, ValueError):
                break
            if not ready:
                continue
            data = self._read_raw()
            if data is None:
                time.sleep(0.05)
                continue
            if not data:
                self._line_open = False
                break
            with self._lock:
                self._take(data)

    def stop_reading(self):
        """Stops the reader thread (before the line is closed or read directly)."""
        self._stop = True
        if self._reader is not None and self._reader is not threading.current_thread():
            self._reader.join(2.0)

    def send_bytes(self, data):
        raise NotImplementedError

    def type(self, text):
        """Types the text as the caller (Enter is "\\r")."""
        self.send_bytes(text.encode(self.charset))

    def feed(self, data):
        with self._lock:
            self.received += data
            try:
                text = self._decoder.decode(data)
            except UnicodeDecodeError:
                self.unreadable = True
                self._decoder.reset()
                text = data.decode(self.charset, errors="replace")
            self.stream.feed(text)

    def pump(self, seconds=0.05):
        """Lets the door's output come in for `seconds`; False once the line is closed."""
        time.sleep(seconds)
        return self._line_open and self._fileno() >= 0

    # -- the screen ----------------------------------------------------------------------------
    def row(self, row):
        """Row `row` (1..25) of the caller's screen as text."""
        with self._lock:
            return self.screen.display[row - 1]

    def at(self, row, col, length):
        """The `length` characters from (row, col)."""
        return self.row(row)[col - 1:col - 1 + length]

    def cell(self, row, col):
        with self._lock:
            return self.screen.buffer[row - 1][col - 1]

    def colour(self, row, col):
        """(foreground, background) of a cell as PC colour numbers."""
        char = self.cell(row, col)
        fg = PC_COLOUR.get(char.fg, 7) + (8 if char.bold else 0)
        bg = PC_COLOUR.get(char.bg, 0)
        return fg, bg

    def find(self, needle):
        """(row, col) of the first place `needle` stands on the screen, or None."""
        with self._lock:
            display = self.screen.display
        for number, line in enumerate(display, start=1):
            col = line.find(needle)
            if col >= 0:
                return number, col + 1
        return None

    def text(self):
        with self._lock:
            return "\n".join(self.screen.display)

    def plain_received(self):
        """Everything received, as text with the ANSI sequences taken out."""
        with self._lock:
            text = self.received.decode(self.charset, errors="replace")
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)

    def wait_for(self, needle, timeout=SCREEN_WAIT):
        """Waits until `needle` is on the caller's screen; fails with the screen shown."""
        return self.wait_until(lambda: needle in self.text(), repr(needle), timeout)

    def wait_until(self, predicate, what="the condition", timeout=SCREEN_WAIT):
        deadline = time.monotonic() + timeout
        while True:
            if predicate():
                return
            open_line = self.pump(0.05)
            if predicate():
                return
            ended = self.process is not None and self.process.poll() is not None
            if ended or not open_line or time.monotonic() >= deadline:
                if ended or not open_line:
                    self.pump(0.3)
                    if predicate():
                        return
                raise AssertionError(f"{what} never appeared; the caller's screen:\n{self.text()}")

    def wait_exit(self, timeout=10.0):
        """Waits for the door to end, reading what it sends meanwhile; returns the exit code."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() >= deadline:
                self.process.kill()
                self.process.wait()
                raise AssertionError(f"the door did not end within {timeout} s; the caller's "
                                     f"screen:\n{self.text()}")
            time.sleep(0.05)
        # The rest of what the door sent: until the line closes, or a moment.
        if self._reader is not None:
            self._reader.join(0.5)
        return self.process.returncode

    def close(self):
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        self.stop_reading()


class Caller(Terminal):
    """One caller on a pseudo-terminal: the door's stdin/stdout are the slave side.

    `cooked` leaves the line in the terminal driver's default mode (echo and line mode on), as
    BBS programs hand it over; `controlling` makes the slave the door's controlling terminal, as
    forkpty() does (closing the master side then also sends the door SIGHUP). `user` (a pwd
    entry) runs the door as that user, as a BBS runs doors as a user of its own; `answer_delay`
    holds the terminal's answers back that many seconds."""

    def __init__(self, args, cwd, env=None, answers_ansi=True, cooked=False, controlling=False,
                 charset="cp437", user=None, answer_delay=0.0):
        self.master, slave = pty.openpty()
        super().__init__(answers_ansi, charset)
        self.screen.answer_delay = answer_delay
        if not cooked:
            tty.setraw(slave)
        self.slave_attrs = termios.tcgetattr(slave)

        def start_door():
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if user is not None:
                become_user(user)

        self.process = subprocess.Popen(
            [BINARY] + list(args), cwd=cwd, env=door_environment(env), stdin=slave, stdout=slave,
            stderr=slave, start_new_session=True, close_fds=True,
            preexec_fn=start_door if controlling or user is not None else None)
        os.close(slave)
        self._start_reader()

    def _fileno(self):
        return self.master

    def _read_raw(self):
        try:
            return os.read(self.master, 65536)
        except OSError:
            return b""  # EIO: nobody holds the slave side any more

    def send_bytes(self, data):
        if self.master >= 0:
            os.write(self.master, data)

    def hang_up(self):
        """The caller drops the line: the master side closes."""
        self.stop_reading()
        self._line_open = False
        os.close(self.master)
        self.master = -1

    def close(self):
        super().close()
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


# TELNET bytes.
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
OPT_BINARY, OPT_ECHO, OPT_SGA, OPT_TTYPE, OPT_NAWS = 0, 1, 3, 24, 31


class TelnetCaller(Terminal):
    """A caller on TCP through 127.0.0.1 with a TELNET client of its own: the door gets the
    server side of the connection as an inherited descriptor whose number `fd` is for DOOR32.SYS
    line 2. `start()` runs the door."""

    def __init__(self, answers_ansi=True, charset="cp437"):
        super().__init__(answers_ansi, charset)
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.client = socket.create_connection(listener.getsockname())
        self.server, _ = listener.accept()
        listener.close()
        self.fd = self.server.fileno()
        self.negotiations = []  # (command, option) the door sent
        self._state = "data"
        self._command = 0
        self.stderr = b""
        self._start_reader()

    def start(self, args, cwd, env=None):
        os.set_inheritable(self.fd, True)
        self.process = subprocess.Popen(
            [BINARY] + list(args), cwd=cwd, env=door_environment(env), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True,
            pass_fds=(self.fd,))
        # The door holds the connection now; the BBS side keeps no copy of its own.
        self.server.close()

    def _fileno(self):
        return self.client.fileno() if self.client is not None else -1

    def _read_raw(self):
        try:
            return self.client.recv(65536)
        except OSError:
            return b""

    def _take(self, data):
        self._telnet_input(data)

    def _telnet_input(self, data):
        """Takes the TELNET commands out of what the door sent and answers them as a plain
        client does: yes to BINARY, ECHO (the door echoes) and SGA, no to everything else."""
        text = bytearray()
        for byte in data:
            if self._state == "data":
                if byte == IAC:
                    self._state = "iac"
                else:
                    text.append(byte)
            elif self._state == "iac":
                if byte == IAC:
                    text.append(IAC)
                    self._state = "data"
                elif byte in (DO, DONT, WILL, WONT):
                    self._command = byte
                    self._state = "option"
                elif byte == SB:
                    self._state = "sb"
                else:
                    self._state = "data"
            elif self._state == "option":
                self.negotiations.append((self._command, byte))
                self._answer(self._command, byte)
                self._state = "data"
            elif self._state == "sb":
                if byte == IAC:
                    self._state = "sb-iac"
            elif self._state == "sb-iac":
                self._state = "data" if byte == SE else "sb"
        if text:
            self.feed(bytes(text))

    def _answer(self, command, option):
        wanted = option in (OPT_BINARY, OPT_ECHO, OPT_SGA)
        if command == DO:
            self.send_raw(bytes([IAC, WILL if wanted and option != OPT_ECHO else WONT, option]))
        elif command == WILL:
            self.send_raw(bytes([IAC, DO if wanted else DONT, option]))

    def send_raw(self, data):
        if self.client is not None:
            try:
                self.client.sendall(data)
            except OSError:
                pass

    def send_bytes(self, data):
        """The caller's keys: 0xFF doubled, Enter sent as CR NUL as TELNET clients do."""
        data = data.replace(bytes([IAC]), bytes([IAC, IAC])).replace(b"\r", b"\r\0")
        self.send_raw(data)

    def hang_up(self):
        self.stop_reading()
        self._line_open = False
        self.client.close()
        self.client = None

    def wait_exit(self, timeout=10.0):
        code = super().wait_exit(timeout)
        self.stderr = self.process.stderr.read()
        return code

    def close(self):
        super().close()
        if self.process is not None and self.process.stderr is not None:
            self.process.stderr.close()
        if self.client is not None:
            self.client.close()
            self.client = None


class SerialCaller(Terminal):
    """A caller at the far end of a serial line: a pseudo-terminal pair whose slave side the door
    opens as its COM port (RACELOT_COM<n> = `device`). The door is started elsewhere (in tmux)."""

    name = "serial caller"

    def __init__(self, answers_ansi=True):
        self.master, slave = pty.openpty()
        super().__init__(answers_ansi)
        tty.setraw(slave)
        attrs = termios.tcgetattr(slave)
        attrs[4] = attrs[5] = termios.B38400
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        self.device = os.ttyname(slave)
        # Kept open until the door has the line, so that the pair stays up in between.
        self._slave = slave
        self._start_reader()

    def release_slave(self):
        if self._slave >= 0:
            os.close(self._slave)
            self._slave = -1

    def _fileno(self):
        return self.master

    def _read_raw(self):
        try:
            return os.read(self.master, 65536)
        except OSError:
            return None  # EIO: the door has the port closed for a moment (or not yet open)

    def send_bytes(self, data):
        if self.master >= 0:
            os.write(self.master, data)

    def close(self):
        super().close()
        self.release_slave()
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


class SysopPane:
    """The sysop's local screen: the door running in a tmux pane of 80 x 25 on a server of its
    own. `keys()` sends keys by their tmux names (Up, F8, F9), `screen()` reads the pane."""

    def __init__(self, args, cwd, env=None):
        self.cwd = Path(cwd)
        self.socket_path = tmux_socket()
        self.rc_path = self.cwd / "door-exit-code"
        conf = self.cwd / "tmux.conf"
        conf.write_text("set -g status off\nset -g remain-on-exit on\n"
                        "set -g default-terminal screen\n")
        # The pane's own TERM (tmux's "screen") stays, so that the door's curses decodes the keys
        # tmux sends.
        environment = door_environment(env)
        assignments = " ".join(f"{name}={shlex.quote(value)}" for name, value in environment.items()
                               if name.startswith("RACELOT_") or name in ("PATH", "HOME")
                               or name in (env or {}))
        command = (f"env {assignments} {shlex.quote(BINARY)} "
                   + " ".join(shlex.quote(a) for a in args)
                   + f"; echo $? > {shlex.quote(str(self.rc_path))}")
        self._tmux("-f", str(conf), "new-session", "-d", "-x", "80", "-y", "25", "-c", str(cwd),
                   "sh", "-c", command)

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket_path] + list(args), check=check,
                              capture_output=True, text=True)

    def keys(self, *names):
        self._tmux("send-keys", "-t", "0", *names)

    def screen(self):
        """The pane's 25 rows of text."""
        out = self._tmux("capture-pane", "-p", "-t", "0", check=False).stdout
        rows = out.split("\n")[:25]
        return [r.ljust(80) for r in rows] + [" " * 80] * (25 - len(rows))

    def row(self, row):
        return self.screen()[row - 1]

    def text(self):
        return "\n".join(self.screen())

    def wait_until(self, predicate, what, timeout=SCREEN_WAIT):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() >= deadline:
                raise AssertionError(f"{what} never appeared; the sysop's screen:\n{self.text()}")
            time.sleep(0.1)

    def exit_code(self, timeout=10.0, pump=None):
        """Waits for the door to end (pumping the caller's line meanwhile); its exit code."""
        deadline = time.monotonic() + timeout
        while not self.rc_path.exists() or not self.rc_path.read_text().strip():
            if time.monotonic() >= deadline:
                raise AssertionError(f"the door did not end; the sysop's screen:\n{self.text()}")
            if pump is not None:
                pump(0.1)
            else:
                time.sleep(0.1)
        return int(self.rc_path.read_text())

    def close(self):
        self._tmux("kill-server", check=False)


def become_user(user):
    """In a child process before it runs its program: the user's own ids, no other groups."""
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)


def tmux_socket():
    """The socket of a tmux server of its own, in the script's temporary folder."""
    return str(SOCKET_TMP / f"tmux-{time.monotonic_ns()}")


def door_environment(extra=None):
    env = dict(os.environ)
    env.update(extra or {})
    env.setdefault("RACELOT_PACING", "off")
    env.setdefault("TERM", "xterm")
    return env


# -- door folders and files ------------------------------------------------------------------------

_DOOR_DIRS = []


@atexit.register
def _remove_door_dirs():
    """Door folders and the script's temporary folder go when the script ends, unless
    RACELOT_E2E_KEEP asks to keep them."""
    if not os.environ.get("RACELOT_E2E_KEEP"):
        for path in _DOOR_DIRS:
            shutil.rmtree(path, ignore_errors=True)
        shutil.rmtree(SCRIPT_TMP, ignore_errors=True)
        shutil.rmtree(SOCKET_TMP, ignore_errors=True)


def door_dir():
    """A fresh door directory with the bundled stable file, removed when the script ends."""
    path = Path(tempfile.mkdtemp(prefix="racelot-e2e-"))
    _DOOR_DIRS.append(path)
    stable = SOURCE_DIR / "data" / "RACELOT.DAT"
    if stable.exists():
        (path / "RACELOT.DAT").write_bytes(stable.read_bytes())
    return path


def write_lf(path, lines):
    """A text file as BBS programs on Linux write it: LF line ends."""
    Path(path).write_bytes(("\n".join(lines) + "\n").encode("cp437"))


def write_config(folder, drop_path, limit="3", bbs="Test BBS", sysop=("Sam", "Sysop"), extra=()):
    """The door's configuration file: drop file, BBS name, the sysop's names, then `extra`
    lines (GTUSER.BBS port and node) and the daily race limit."""
    path = Path(folder) / "racelot.cfg"
    write_lf(path, [str(drop_path), bbs, sysop[0], sysop[1], *extra, limit])
    return path


def text_lines(path):
    """A text file's lines, whatever their line ends (and a final Ctrl-Z) were."""
    data = Path(path).read_bytes().rstrip(b"\x1a").decode("cp437")
    if data.endswith("\n"):
        data = data[:-1]
    return [line.rstrip("\r") for line in data.split("\n")]


_LOGFMT_PAIR = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|\S*)')


def logfmt(line):
    """A logfmt line's keys and values (quotes and escapes taken off); "time" is its start."""
    values = {"time": line.split(" ", 1)[0]}
    for key, value in _LOGFMT_PAIR.findall(line):
        if value.startswith('"'):
            value = re.sub(r"\\(.)", r"\1", value[1:-1])
        values[key] = value
    return values


def session_log(folder):
    """The visits of the door folder's RACELOT.LOG, oldest first, each as logfmt() gives it."""
    path = Path(folder) / "RACELOT.LOG"
    if not path.exists():
        return []
    return [logfmt(line) for line in path.read_text(encoding="utf-8").splitlines()]


def check_visit_logged(test, folder, **expected):
    """The folder's session log holds one visit, with the `expected` keys and values (None: the
    key is absent); returns the visit."""
    visits = session_log(folder)
    test.assertEqual(len(visits), 1, visits)
    visit = visits[0]
    test.assertRegex(visit["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
    for key, value in expected.items():
        if value is None:
            test.assertNotIn(key, visit, visit)
        else:
            test.assertEqual(visit.get(key), value, visit)
    return visit


def now_minute():
    now = datetime.datetime.now()
    return now.hour * 60 + now.minute


def minute_span(first, last):
    """The minutes of the day from `first` to `last` (across midnight too)."""
    count = (last - first) % 1440
    return [(first + k) % 1440 for k in range(count + 1)]


# -- running the cases ----------------------------------------------------------------------------

class DoorTest(unittest.TestCase):
    """A case that starts doors: every caller and sysop pane made through `track` is closed at
    the end and, when the case fails, saved next to the test log."""

    def setUp(self):
        self._tracked = []
        self.addCleanup(self._close_tracked)

    def track(self, thing):
        self._tracked.append(thing)
        return thing

    def _close_tracked(self):
        for thing in reversed(self._tracked):
            thing.close()

    def save_screens(self):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        saved = []
        for index, thing in enumerate(self._tracked):
            base = ARTIFACTS / f"{self.id()}-{index}-{getattr(thing, 'name', 'sysop')}"
            if isinstance(thing, Terminal):
                lines = thing.screen.display
            else:
                lines = thing.screen()
            Path(f"{base}.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
            saved.append(f"{base}.txt")
            if isinstance(thing, Terminal):
                ans = Path(f"{base}.ans")
                ans.write_bytes(screen_as_ansi(thing.screen))
                saved.append(str(ans))
                if save_png(thing.screen, ans, Path(f"{base}.png")):
                    saved.append(f"{base}.png")
        return saved


def screen_as_ansi(screen):
    """The caller's screen as a CP437 ANSI file (colours included), for any ANSI viewer."""
    out = bytearray()
    for y in range(screen.lines):
        for x in range(screen.columns):
            char = screen.buffer[y][x]
            fg = PC_COLOUR.get(char.fg, 7)
            bg = PC_COLOUR.get(char.bg, 0)
            ansi_fg = [0, 4, 2, 6, 1, 5, 3, 7][fg]
            ansi_bg = [0, 4, 2, 6, 1, 5, 3, 7][bg]
            out += f"\x1b[0;{'1;' if char.bold else ''}{30 + ansi_fg};{40 + ansi_bg}m".encode()
            out += char.data.encode("cp437", errors="replace") or b" "
        # 80 columns wrap by themselves in an 80-column viewer.
        out += b"\x1b[0m"
    return bytes(out)


def save_png(screen, ans, path):
    """The caller's screen as a picture, where Pillow (or else ansilove) is available."""
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        if shutil.which("ansilove") is None:
            return False
        done = subprocess.run(["ansilove", "-q", "-c", "80", "-o", str(path), str(ans)],
                              capture_output=True)
        return done.returncode == 0 and path.exists()
    palette = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
               (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
               (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
    font = ImageFont.load_default()
    cw, ch = 8, 16
    image = Image.new("RGB", (80 * cw, 25 * ch))
    draw = ImageDraw.Draw(image)
    for y in range(25):
        for x in range(80):
            char = screen.buffer[y][x]
            fg = palette[PC_COLOUR.get(char.fg, 7) + (8 if char.bold else 0)]
            bg = palette[PC_COLOUR.get(char.bg, 0)]
            draw.rectangle([x * cw, y * ch, (x + 1) * cw - 1, (y + 1) * ch - 1], fill=bg)
            draw.text((x * cw, y * ch), char.data, fill=fg, font=font)
    image.save(path)
    return True


class _Result(unittest.TextTestResult):
    def _save(self, test):
        if isinstance(test, DoorTest):
            for path in test.save_screens():
                self.stream.writeln(f"  screen saved: {path}")

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._save(test)

    def addError(self, test, err):
        super().addError(test, err)
        self._save(test)


def main():
    """Runs the calling script's cases (and its test_ functions); prints 'N passed, N failed'
    and exits nonzero on failure."""
    if not Path(BINARY).exists():
        print(f"racelot binary not found at {BINARY} (set RACELOT_BIN)")
        sys.exit(1)
    if shutil.which("tmux") is None:
        os.environ["RACELOT_E2E_NO_TMUX"] = "1"
    module = sys.modules["__main__"]
    suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    # Plain test functions of the script run as cases too.
    for name, value in sorted(vars(module).items()):
        if name.startswith("test_") and callable(value) and not isinstance(value, type):
            suite.addTest(unittest.FunctionTestCase(value, description=name))
    runner = unittest.TextTestRunner(verbosity=2, resultclass=_Result, stream=sys.stdout)
    result = runner.run(suite)
    # A case with failing subtests counts once.
    failing = {getattr(test, "test_case", test).id()
               for test, _ in result.failures + result.errors}
    failed = len(failing) + len(result.unexpectedSuccesses)
    known = len(result.expectedFailures)
    passed = result.testsRun - failed - len(result.skipped) - known
    print(f"{passed} passed, {failed} failed" + (f", {known} known fault(s)" if known else ""))
    sys.exit(0 if failed == 0 else 1)
