"""Whole-process figures of the real racelot binary, each with the reference it is judged against
measured in the same run:

- idle: a remote caller ("/FD", a DORINFO1.DEF drop file, the door's standard input and output on
  a pseudo-terminal as a BBS program hands them over) parked at the main-menu prompt: the door's
  CPU time over the wall time, and its wake-ups (context switches) a second. The local session
  (LOCAL in tmux, bench/idle_cpu.sh) runs at the same time.
- start-up: from the exec of the door to the first byte of the title screen and to the whole
  title, pacing off, the caller's terminal (CP437, and UTF-8) answering the position requests of
  the ANSI detection and the character-set probe at once; the reference is the exec and reap of
  /bin/true, spawned the same way.
- a whole session (title, payday, main menu, one race, quit): the door's peak resident size from
  the kernel's account of the reaped child, and the bytes sent to the caller for the race, with
  the bundled empty player file and with 100,000 players in RACELOT.USR.

Usage: /usr/bin/python3 bench/session_bench.py BINARY OUT.json [--idle-seconds N]
The caller's side is a pyte terminal emulator (Debian python3-pyte).
"""

import argparse
import codecs
import json
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from pty_caller import PtyCaller

SOURCE_DIR = Path(__file__).resolve().parents[1]
DSR = b"\x1b[6n"
CONNECT_RATE = 38400
GNU_TIME = "/usr/bin/time"


def door_folder(players=0):
    """A door folder as a BBS sets one up: the bundled stable, a DORINFO1.DEF for the remote caller
    John Smith at 38400, the configuration file with a daily limit of 5, and `players` other
    players in RACELOT.USR (the caller is not among them: a new player's log-in reads them all)."""
    path = Path(tempfile.mkdtemp(prefix="racelot-bench-"))
    shutil.copy(SOURCE_DIR / "data" / "RACELOT.DAT", path / "RACELOT.DAT")
    lines = ["Night Owl", "Sam", "Sysop", "COM1", f"{CONNECT_RATE} BAUD,N,8,1", "0", "JOHN",
             "SMITH", "Anytown", "1", "100", "60", "-1"]
    (path / "DORINFO1.DEF").write_bytes(("\n".join(lines) + "\n").encode("cp437"))
    cfg = [str(path / "DORINFO1.DEF"), "Night Owl", "Sam", "Sysop", "5"]
    (path / "racelot.cfg").write_bytes(("\n".join(cfg) + "\n").encode("cp437"))
    if players:
        record = bytearray()
        for n in range(1, players + 1):
            record += f"PLAYER {n:06d}".ljust(30).encode("ascii")
            record += struct.pack("<i", 1000) + b"01-01-2000" + struct.pack("<h", 0)
        (path / "RACELOT.USR").write_bytes(bytes(record))
    return path


def spawn(argv, cwd, stdio_fd=None, env=None):
    """posix_spawn in a new session (as a BBS starts a door), standard input, output and error on
    `stdio_fd`; the same path for the door and for /bin/true."""
    actions = []
    if stdio_fd is not None:
        actions = [(os.POSIX_SPAWN_DUP2, stdio_fd, fd) for fd in (0, 1, 2)]
    here = os.getcwd()
    os.chdir(cwd)
    try:
        return os.posix_spawn(argv[0], argv, env or os.environ, file_actions=actions, setsid=True)
    finally:
        os.chdir(here)


def door_env(pacing=True):
    env = dict(os.environ)
    env.pop("RACELOT_PACING", None)
    if not pacing:
        env["RACELOT_PACING"] = "off"
    return env


class Caller(PtyCaller):
    """The caller's terminal on the master side of a pseudo-terminal: a pyte screen that answers
    the cursor-position request."""

    def __init__(self, binary, folder, pacing=True, rss_file=None):
        super().__init__()
        self.rusage = None
        self.received = 0
        argv = [binary, "racelot.cfg", "/FD"]
        self.hwm_kib = 0
        if rss_file:
            # The kernel's peak resident size of a process counts the memory of the process it was
            # spawned from until its exec (a posix_spawn child starts in this Python's memory), so
            # the door is forked by GNU time, which reports the door's own from wait4.
            argv = [GNU_TIME, "-f", "%M", "-o", str(rss_file)] + argv
        self.spawned(spawn(argv, folder, self.slave, door_env(pacing)))

    def sample_hwm(self):
        """The door's VmHWM so far (when it is not started through GNU time)."""
        try:
            for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
                if line.startswith("VmHWM:"):
                    self.hwm_kib = max(self.hwm_kib, int(line.split()[1]))
        except OSError:
            pass

    def pump(self, seconds):
        self.sample_hwm()
        deadline = time.monotonic() + seconds
        while (left := deadline - time.monotonic()) > 0:
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.received += len(data)
            self.stream.feed(data.decode("cp437"))

    def wait_for(self, needle, timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return
            self.pump(0.05)
        raise RuntimeError(f"{needle!r} never appeared; the caller's screen:\n{self.text()}")

    def to_main_menu(self):
        self.wait_for("PRESENTS")
        self.type("\r")
        self.wait_for("Good news! Today was payday.")
        self.type("\r")
        self.wait_for("Enter Your Command?")

    def reap(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.rusage = usage
                return os.waitstatus_to_exitcode(status)
            self.pump(0.05)
        raise RuntimeError("the door did not end")

    def reaped(self):
        return self.rusage is not None


def process_cpu(pid):
    """CPU nanoseconds and context switches of every thread of the process."""
    cpu_ns = 0
    switches = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        cpu_ns += int((task / "schedstat").read_text().split()[0])
        for line in (task / "status").read_text().splitlines():
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return cpu_ns, switches


def idle_remote(binary, seconds):
    folder = door_folder()
    caller = Caller(binary, folder)
    try:
        caller.to_main_menu()
        caller.pump(1.0)  # let the menu's last bytes leave
        cpu0, switches0 = process_cpu(caller.pid)
        start = time.monotonic()
        caller.pump(seconds)
        cpu1, switches1 = process_cpu(caller.pid)
        wall = time.monotonic() - start
        if "Enter Your Command?" not in caller.text():
            raise RuntimeError("the door left the main-menu prompt")
    finally:
        caller.close()
        shutil.rmtree(folder, ignore_errors=True)
    return {"cpu_s": (cpu1 - cpu0) / 1e9, "wall_s": wall,
            "wakeups_per_s": (switches1 - switches0) / wall}


def idle_local_start(binary, seconds):
    """bench/idle_cpu.sh in the background (the local session in tmux)."""
    return subprocess.Popen(["sh", str(SOURCE_DIR / "bench" / "idle_cpu.sh"), binary,
                             str(seconds)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)


def idle_local_finish(process):
    output, _ = process.communicate(timeout=300)
    match = re.search(r"cpu_s=(\S+) wall_s=(\S+) wakeups_per_s=(\S+)", output)
    if not match:
        return {"error": output.strip()}
    return {"cpu_s": float(match[1]), "wall_s": float(match[2]),
            "wakeups_per_s": float(match[3])}


def exec_and_reap_true(runs=50):
    times = []
    for _ in range(runs):
        start = monotonic()
        pid = spawn(["/bin/true"], "/", None)
        os.waitpid(pid, 0)
        times.append(monotonic() - start)
    return statistics.median(times)


def monotonic():
    """CLOCK_MONOTONIC, the clock the door's timer ticks are counted on."""
    return time.clock_gettime(time.CLOCK_MONOTONIC)


TITLE_CLEAR = b"\x1b[2J"
TITLE_DONE = "Press (ENTER) to Continue"


def start_up_once(binary, charset):
    """The door's start-up with pacing off: from the spawn to the first byte of the title screen
    (its clear-screen) and to the whole title with its pause line, the caller's terminal (a pyte
    screen reading `charset`) answering every position request from its own cursor the moment
    it arrives, as xterm or a BBS terminal does."""
    folder = door_folder()
    caller = PtyCaller()
    decoder = codecs.getincrementaldecoder(charset)(errors="replace")
    try:
        start = monotonic()
        caller.spawned(spawn([binary, "racelot.cfg", "/FD"], folder, caller.slave,
                             door_env(pacing=False)))
        received = b""
        first_byte = None
        title = None
        deadline = start + 30
        while title is None and monotonic() < deadline:
            ready, _, _ = select.select([caller.master], [], [], 1.0)
            if not ready:
                continue
            data = os.read(caller.master, 65536)
            now = monotonic()
            received += data
            caller.stream.feed(decoder.decode(data))  # answers a request at once
            if first_byte is None and TITLE_CLEAR in received:
                first_byte = now
            if first_byte is not None and TITLE_DONE in caller.text():
                title = now
        if title is None:
            raise RuntimeError(f"no title screen; the caller's screen:\n{caller.text()}")
        return {"first_byte_s": first_byte - start, "title_s": title - start,
                "requests": received.count(DSR)}
    finally:
        caller.close()
        shutil.rmtree(folder, ignore_errors=True)


def whole_session(binary, players):
    """Title, payday, main menu, one race (horse 1, $10), back to the menu, quit."""
    folder = door_folder(players)
    rss_dir = Path(tempfile.mkdtemp(prefix="racelot-rss-"))
    # Without GNU time the peak is sampled from /proc while the door runs (its last moments
    # before the exit can be missed).
    rss_file = rss_dir / "peak" if os.path.exists(GNU_TIME) else None
    caller = Caller(binary, folder, rss_file=rss_file)
    try:
        caller.to_main_menu()
        caller.pump(0.5)
        before_race = caller.received
        race_start = time.monotonic()
        caller.type("P")
        caller.wait_for("Enter your Horse number <1-5> (@=Quit) ?")
        caller.type("1\r")
        caller.wait_for("Enter your Wager $<1 -")
        caller.type("10\r")
        caller.wait_for("Do you want to play again <Y/N> ?", timeout=120)
        caller.pump(0.5)
        race_bytes = caller.received - before_race
        race_seconds = time.monotonic() - race_start
        caller.type("N")
        caller.wait_for("Enter Your Command?")
        caller.type("Q")
        exit_code = caller.reap()
        peak_kib = int(rss_file.read_text().split()[-1]) if rss_file else caller.hwm_kib
    finally:
        caller.close()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(rss_dir, ignore_errors=True)
    return {"players": players, "exit_code": exit_code,
            "peak_rss_kib": peak_kib, "peak_from": "wait4" if rss_file else "VmHWM sampled", "race_bytes": race_bytes,
            "race_seconds": race_seconds, "session_bytes": caller.received}


def start_up(binary):
    # The door's runs and the reference's alternate, so that all see the same load.
    runs = {"cp437": [], "utf8": []}
    true_runs = []
    for _ in range(9):
        true_runs.append(exec_and_reap_true(10))
        for charset, charset_runs in runs.items():
            charset_runs.append(start_up_once(binary, charset))
    result = {"true_s": statistics.median(true_runs), "true_min_s": min(true_runs)}
    for charset, charset_runs in runs.items():
        first = [r["first_byte_s"] for r in charset_runs]
        title = [r["title_s"] for r in charset_runs]
        result[charset] = {"first_byte_s": statistics.median(first), "first_byte_min_s": min(first),
                           "title_s": statistics.median(title), "title_min_s": min(title),
                           "runs": charset_runs}
    return result


def measured(results, key, what):
    """One figure; a failure is recorded as the figure's error and the others still run."""
    try:
        results[key] = what()
    except Exception as error:  # noqa: BLE001 - reported in the table
        results[key] = {"error": f"{type(error).__name__}: {error}"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("out")
    parser.add_argument("--idle-seconds", type=int, default=60)
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    results = {"connect_rate": CONNECT_RATE}

    local = idle_local_start(binary, args.idle_seconds)
    measured(results, "idle_remote", lambda: idle_remote(binary, args.idle_seconds))
    measured(results, "idle_local", lambda: idle_local_finish(local))
    measured(results, "start_up", lambda: start_up(binary))
    measured(results, "session", lambda: whole_session(binary, 0))
    measured(results, "session_100k", lambda: whole_session(binary, 100000))
    Path(args.out).write_text(json.dumps(results, indent=2))
    print(json.dumps(results, indent=2))
    return 1 if any("error" in value for value in results.values()
                    if isinstance(value, dict)) else 0


if __name__ == "__main__":
    sys.exit(main())
