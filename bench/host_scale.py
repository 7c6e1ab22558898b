"""A door host's scale: N real racelot /FD sessions at once on one door folder, the doors pinned
to two cores, as a host that serves the callers of many boards runs them.

Every node is a caller on its own pseudo-terminal (DOOR.SYS for its node, 38400 bps, so the
door paces its output as the caller's line would). Each caller arrives at a random moment, logs
in (title, payday, main menu), runs a few races betting $10, views the scores and quits; a
moment later the next caller of that node arrives, over and over until the run's time is up.
Then each caller finishes the race under way and leaves, so that every settled race is counted.
The doors run on the door cores (taskset), the callers in worker processes on the other cores,
each worker driving its share of the nodes from one poll loop (no terminal emulator: prompts are
found in the byte stream).

Figures for each N:
- CPU seconds per visit: the door's user and system time from wait4;
- key-to-echo: from the caller's key at the horse-number and wager prompts to its echo, while
  the other nodes race: p50, p99, max;
- races per node per minute (races finished within the run's time) and each race's time from the
  horse number to the play-again question, against the first N of the run (16 by default);
- lock wait and settlement from a sample of nodes run under strace (only the file calls are
  stopped): every wait for a file lock (from its first try to the one that got it), how long
  each lock was held (to the close of its descriptor), and each settlement from its first lock
  request on the stable to the rename that puts the new stable in place: p99, max; and how many
  settlements held the stable's lock over a flush (done whole under the lock);
- PSS per node from /proc/PID/smaps_rollup of every door, taken once mid-run;
- system calls per KiB sent to the caller: one node's every visit under strace -c;
- afterwards: racelot-stable check on the stable, the wins in the stable against the races the
  callers finished (a lost update shows as fewer), every door's exit code.

Usage: /usr/bin/python3 bench/host_scale.py BINARY OUT.json [--nodes 16,250,1000]
       [--seconds 60] [--door-cores 0,1]
"""

import argparse
import json
import multiprocessing
import os
import random
import re
import selectors
import shutil
import statistics
import subprocess
import sys
import tempfile
import termios
import time
import tty
from pathlib import Path

from memory_bench import door_sys_lines

SOURCE_DIR = Path(__file__).resolve().parents[1]
RACES_PER_VISIT = 3
BET = b"10"
HORSE_RECORD = 55  # name 20, owner 20, last finish 10, wins 5
CSI = re.compile(rb"\x1b\[[0-9;?]*[@-~]")
LOCK_TRY = "F_OFD_SETLK"  # F_OFD_SETLKW too


def door_sys(node, name):
    """The DOOR.SYS of the memory benchmark's nodes, at 38400 bps, for `name` on `node`."""
    return ("\n".join(door_sys_lines(node, name)) + "\n").encode("cp437")


def door_folder(nodes):
    """The bundled stable, one configuration whose drop-file path names the node (%PCBNODE%) with
    no daily race limit to speak of, a DOOR.SYS for each node's caller."""
    path = Path(tempfile.mkdtemp(prefix="racelot-host-"))
    shutil.copy(SOURCE_DIR / "data" / "RACELOT.DAT", path / "RACELOT.DAT")
    (path / "racelot.cfg").write_bytes(
        f"{path}/node%PCBNODE%/door.sys\nNight Owl\nSam\nSysop\n32767\n".encode("cp437"))
    for node in range(1, nodes + 1):
        (path / f"node{node}").mkdir()
        (path / f"node{node}" / "door.sys").write_bytes(door_sys(node, f"RIDER {node:04d}"))
    (path / "sysop").mkdir(mode=0o700)
    return path


def stable_wins(folder):
    data = (folder / "RACELOT.DAT").read_bytes()
    total = 0
    for at in range(0, len(data) - HORSE_RECORD + 1, HORSE_RECORD):
        total += int(data[at + 50:at + 55].strip() or b"0")
    return total


def percentile(values, fraction):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def spread(values, scale=1.0):
    """p50, p99 and max of the values (times `scale`), rounded; None when there are none."""
    if not values:
        return None
    return {"p50": round(percentile(values, 0.5) * scale, 3),
            "p99": round(percentile(values, 0.99) * scale, 3),
            "max": round(max(values) * scale, 3), "count": len(values)}


def rollup_pss(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


class Caller:
    """One node: its callers one after another, each a door on a fresh pseudo-terminal."""

    def __init__(self, node, config, trace):
        self.node = node
        self.config = config
        self.trace = trace  # None, "count" (strace -c) or "files" (strace of the file calls)
        self.rng = random.Random(node)
        self.master = None
        self.pid = None
        self.next_arrival = config["start"] + self.rng.uniform(0, config["arrival_spread"])
        self.visits = 0
        self.races = 0
        self.races_in_time = 0
        self.race_seconds = []
        self.echo_seconds = []
        self.cpu_seconds = []
        self.exit_codes = []
        self.hung_up = 0  # callers still in the door when the run's drain time was up
        self.killed = 0
        self.bytes_received = 0
        self.traces = []
        self.pss = None
        self.draining = False

    # A visit.
    def arrive(self, selector):
        master, slave = os.openpty()
        os.set_blocking(master, False)
        env = dict(os.environ)
        env.pop("RACELOT_PACING", None)
        env["PCBNODE"] = str(self.node)
        env["RACELOT_SYSOP_DIR"] = str(Path(self.config["folder"]) / "sysop")
        door = ["taskset", "-c", self.config["door_cores"], self.config["binary"], "racelot.cfg",
                "/FD"]
        if self.trace == "count":
            out = f"{self.config['trace_dir']}/count-{self.node}-{self.visits}"
            door = ["strace", "-c", "-f", "-o", out] + door
            self.traces.append(out)
        elif self.trace == "files":
            out = f"{self.config['trace_dir']}/files-{self.node}-{self.visits}"
            door = ["strace", "-f", "-ttt", "-T", "--seccomp-bpf", "-o", out,
                    "-e", "trace=openat,fcntl,renameat,close,fsync"] + door
            self.traces.append(out)
        here = os.getcwd()
        os.chdir(self.config["folder"])
        try:
            tty.setraw(slave, termios.TCSANOW)
            self.pid = os.posix_spawnp(
                door[0], door, env, setsid=True,
                file_actions=[(os.POSIX_SPAWN_DUP2, slave, fd) for fd in (0, 1, 2)])
        finally:
            os.chdir(here)
        os.close(slave)
        self.master = master
        self.pending = b""
        self.key = None  # (digit, time sent) while waiting for its echo
        self.race_started = None
        self.races_this_visit = 0
        self.broke = False
        self.scores_seen = False
        selector.register(master, selectors.EVENT_READ, self)

    def send(self, text):
        try:
            os.write(self.master, text)
        except OSError:
            pass

    def key_with_echo(self, digit, rest=b"\r"):
        """A key whose echo is timed; `rest` follows once it is back."""
        self.key = (digit, time.monotonic(), rest)
        self.send(digit)

    def wanted_races(self):
        return 0 if self.draining else RACES_PER_VISIT

    def received(self, data, now):
        self.bytes_received += len(data)
        if self.key is not None:
            digit, sent, rest = self.key
            if digit in CSI.sub(b"", data):
                self.echo_seconds.append(now - sent)
                self.key = None
                self.send(rest)
        self.pending = (self.pending + data)[-600:]
        while True:
            step = self.next_step()
            if step is None:
                return
            needle, answer = step
            self.pending = self.pending[self.pending.index(needle) + len(needle):]
            answer()

    def next_step(self):
        steps = [
            (b"\x1b[6n", lambda: self.send(b"\x1b[1;3R")),
            (b"to Continue", lambda: self.send(b"\r")),
            (b"Enter Your Command?", self.menu),
            (b"Enter your Horse number <1-5> (@=Quit) ?", self.horse),
            (b"Enter your Wager $<1 -", lambda: self.key_with_echo(BET[:1], BET[1:] + b"\r")),
            (b"Do you want to play again <Y/N> ?", self.race_done),
            (b"Sorry, You are broke!", self.went_broke),
        ]
        found = [(self.pending.index(needle), needle, answer) for needle, answer in steps
                 if needle in self.pending]
        if not found:
            return None
        _, needle, answer = min(found, key=lambda item: item[0])
        return needle, answer

    def menu(self):
        if not self.broke and self.races_this_visit < self.wanted_races():
            self.send(b"P")
        elif not self.scores_seen:
            self.scores_seen = True
            self.send(b"V")
        else:
            self.send(b"Q")

    def horse(self):
        self.race_started = time.monotonic()
        self.key_with_echo(str(self.rng.randint(1, 5)).encode())

    def race_done(self):
        now = time.monotonic()
        self.races += 1
        self.races_this_visit += 1
        if now <= self.config["end"]:
            self.races_in_time += 1
            if self.race_started is not None:
                self.race_seconds.append(now - self.race_started)
        self.send(b"Y" if self.races_this_visit < self.wanted_races() else b"N")

    def went_broke(self):
        self.broke = True

    def ended(self, selector):
        """The door closed its side: reap it and plan the node's next caller."""
        self.hang_up(selector)
        self.reap(time.monotonic() + 60)
        self.next_arrival = time.monotonic() + self.rng.uniform(0.5, 1.5)

    def hang_up(self, selector):
        selector.unregister(self.master)
        os.close(self.master)
        self.master = None

    def reap(self, deadline):
        """Waits for the door until the deadline, then kills it; notes its exit and CPU time."""
        while True:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                break
            if time.monotonic() > deadline:
                os.killpg(self.pid, 9)
                self.killed += 1
                _, status, usage = os.wait4(self.pid, 0)
                break
            time.sleep(0.02)
        self.exit_codes.append(os.waitstatus_to_exitcode(status))
        self.cpu_seconds.append(usage.ru_utime + usage.ru_stime)
        self.visits += 1
        self.pid = None

    def results(self):
        return {key: getattr(self, key) for key in (
            "node", "visits", "races", "races_in_time", "race_seconds", "echo_seconds",
            "cpu_seconds", "exit_codes", "bytes_received", "traces", "pss", "trace", "hung_up",
            "killed")}


def worker(nodes, config, core, out):
    os.sched_setaffinity(0, {core})
    callers = [Caller(node, config, config["traced"].get(node)) for node in nodes]
    selector = selectors.DefaultSelector()
    pss_taken = False
    while True:
        now = time.monotonic()
        draining = now > config["end"]
        for caller in callers:
            caller.draining = draining
            if caller.master is None and not draining and now >= caller.next_arrival:
                caller.arrive(selector)
        if not pss_taken and now >= config["pss_at"]:
            pss_taken = True
            for caller in callers:
                if caller.pid is not None and caller.trace is None:
                    caller.pss = rollup_pss(caller.pid)
        if draining and all(caller.master is None for caller in callers):
            break
        if draining and now > config["end"] + config["drain_seconds"]:
            # The rest hang up, as callers who waited too long: each door ends on the lost line.
            for caller in callers:
                if caller.master is not None:
                    caller.hung_up += 1
                    caller.hang_up(selector)
            deadline = time.monotonic() + 60
            for caller in callers:
                if caller.pid is not None:
                    caller.reap(deadline)
            break
        for key, _ in selector.select(0.05):
            caller = key.data
            try:
                data = os.read(caller.master, 65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if data:
                caller.received(data, time.monotonic())
            else:
                caller.ended(selector)
    out.put([caller.results() for caller in callers])


def strace_counts(path):
    """The total of calls in an strace -c summary."""
    for line in Path(path).read_text().splitlines():
        parts = line.split()
        if parts and parts[-1] == "total":
            return int(parts[3])
    return 0


TRACE_LINE = re.compile(r"^(\d+)\s+(\d+\.\d+) (\w+)\((.*)\)\s+= (-?\d+).*<(\d+\.\d+)>$")
UNFINISHED = re.compile(r"^(\d+)\s+(\d+\.\d+) (\w+)\((.*) <unfinished \.\.\.>$")
RESUMED = re.compile(r"^(\d+)\s+\d+\.\d+ <\.\.\. (\w+) resumed>(.*)$")


def trace_calls(path):
    """The completed calls of one traced visit, (thread, time, call, arguments, result, seconds),
    a call that blocked while another thread ran put together from its two lines."""
    unfinished = {}  # thread -> (time, call, arguments so far)
    for line in Path(path).read_text().splitlines():
        started = UNFINISHED.match(line)
        if started:
            thread, at, call, arguments = started.groups()
            unfinished[thread] = (at, call, arguments)
            continue
        resumed = RESUMED.match(line)
        if resumed and resumed.group(1) in unfinished:
            thread, call, rest = resumed.groups()
            at, _, arguments = unfinished.pop(thread)
            line = f"{thread} {at} {call}({arguments}{rest}"
        match = TRACE_LINE.match(line)
        if match:
            thread, at, call, arguments, result, took = match.groups()
            yield thread, float(at), call, arguments, result, float(took)


def file_calls(path):
    """Lock waits and holds (seconds, the lock file) and settlements (seconds) of one traced visit
    (one door process: its threads share descriptors). A wait runs from the first request for
    the lock to the one that got it, a hold from there to the descriptor's close; a hold of the
    stable's lock with an fsync in it is a settlement done whole under the lock."""
    waits, holds, settlements = [], [], []
    first_try = {}  # descriptor -> when the lock was first asked for
    held = {}  # descriptor -> when its lock was taken
    opened = {}  # descriptor -> the file's name
    lock_opens = []  # times the stable's lock companion was opened
    flushed_under_lock = 0
    flushes_in_hold = {}  # descriptor -> fsyncs while its lock was held
    for _, at, call, arguments, result, took in trace_calls(path):
        fd = arguments.split(",", 1)[0]
        if call == "fcntl" and LOCK_TRY in arguments and "F_UNLCK" not in arguments:
            first_try.setdefault(fd, at)
            name = opened.get(fd, "?")
            if result != "-1" and name.endswith(".lock"):  # a shared file's lock companion
                waits.append((at + took - first_try.pop(fd), name))
                held[fd] = at + took
                flushes_in_hold[fd] = 0
            elif result != "-1":
                first_try.pop(fd)
        elif call == "close" and fd in held:
            name = opened.get(fd, "?")
            holds.append((at + took - held.pop(fd), name))
            if name == ".RACELOT.DAT.lock" and flushes_in_hold.pop(fd):
                flushed_under_lock += 1
        elif call == "fsync":
            for descriptor in held:
                flushes_in_hold[descriptor] += 1
        elif call == "openat":
            name = re.search(r'"([^"]*)"', arguments)
            if result != "-1" and name:
                opened[result] = Path(name.group(1)).name
                first_try.pop(result, None)
            if ".RACELOT.DAT.lock" in arguments:
                lock_opens.append(at)
        elif call.startswith("rename") and re.search(r'[/"]RACELOT\.DAT"$', arguments):
            # The settlement began with the first of the lock requests just before the rename.
            start = at
            for lock_opened in reversed(lock_opens):
                if start - lock_opened > 1.0:
                    break
                start = lock_opened
            settlements.append(at + took - start)
    return waits, holds, settlements, flushed_under_lock


def worst_by_file(timed):
    return {name: round(max(t for t, n in timed if n == name) * 1000, 1)
            for name in sorted({n for _, n in timed})}


def run(binary, nodes, seconds, door_cores, stable_tool):
    folder = door_folder(nodes)
    trace_dir = tempfile.mkdtemp(prefix="racelot-host-trace-")
    wins_before = stable_wins(folder)
    caller_cores = sorted(set(os.sched_getaffinity(0)) - set(map(int, door_cores.split(","))))
    # One node counts every system call; a few others have their file calls traced.
    traced = {1: "count"}
    for node in range(2, nodes + 1, max(1, nodes // 4)):
        traced[node] = "files"
    start = time.monotonic() + 0.5
    config = {"binary": binary, "folder": str(folder), "door_cores": door_cores,
              "trace_dir": trace_dir, "traced": traced, "start": start,
              "arrival_spread": min(50.0, seconds / 2), "end": start + seconds,
              "pss_at": start + seconds * 2 / 3, "drain_seconds": 120}
    workers = min(len(caller_cores), max(1, nodes // 8))
    out = multiprocessing.Queue()
    processes = []
    for index in range(workers):
        share = list(range(index + 1, nodes + 1, workers))
        process = multiprocessing.Process(
            target=worker, args=(share, config, caller_cores[index % len(caller_cores)], out))
        process.start()
        processes.append(process)
    callers = []
    for _ in processes:
        callers.extend(out.get())
    for process in processes:
        process.join()

    paced = [c for c in callers if c["trace"] is None]
    minutes = seconds / 60
    races_in_time = sum(c["races_in_time"] for c in paced)
    visits = sum(c["visits"] for c in callers)
    races = sum(c["races"] for c in callers)
    waits, holds, settlements = [], [], []
    flushed_under_lock = 0
    count_calls = count_bytes = 0
    for caller in callers:
        for path in caller["traces"]:
            if caller["trace"] == "count":
                count_calls += strace_counts(path)
            else:
                w, h, s, f = file_calls(path)
                waits += w
                holds += h
                settlements += s
                flushed_under_lock += f
        if caller["trace"] == "count":
            count_bytes += caller["bytes_received"]
    pss = [c["pss"] for c in paced if c["pss"]]
    check = subprocess.run([stable_tool, "-d", str(folder), "check"], capture_output=True,
                           text=True, check=False) if stable_tool else None
    wins_after = stable_wins(folder)
    exit_codes = [code for c in callers for code in c["exit_codes"]]
    log_races = sum(int(m) for m in re.findall(
        rb" races=(\d+)", (folder / "RACELOT.LOG").read_bytes())) if (
        folder / "RACELOT.LOG").exists() else None
    result = {
        "nodes": nodes, "seconds": seconds, "door_cores": door_cores, "visits": visits,
        "races": races,
        "cpu_seconds_per_visit": round(statistics.mean(
            [s for c in paced for s in c["cpu_seconds"]] or [0]), 4),
        "races_per_node_minute": round(races_in_time / len(paced) / minutes, 3) if paced else 0,
        "race_seconds": spread([s for c in paced for s in c["race_seconds"]]),
        "key_to_echo_ms": spread([s for c in paced for s in c["echo_seconds"]], 1000),
        "lock_wait_ms": spread([w for w, _ in waits], 1000),
        "lock_wait_worst_ms": worst_by_file(waits),
        "lock_hold_ms": spread([h for h, _ in holds], 1000),
        "lock_hold_worst_ms": worst_by_file(holds),
        "settlement_ms": spread(settlements, 1000),
        "settlements_whole_under_lock": flushed_under_lock,
        "pss_kib": {"mean": round(statistics.mean(pss), 1), "max": max(pss),
                    "count": len(pss)} if pss else None,
        "syscalls_per_kib": round(count_calls / (count_bytes / 1024), 1) if count_bytes else None,
        "stable_check": (check.stdout + check.stderr).strip() if check else "not run",
        "stable_check_status": check.returncode if check else None,
        # Every race a caller saw settled is a win in the stable; a caller who hung up may have
        # left one settled that it never saw, so the stable may hold more, never fewer.
        "lost_wins": max(0, races - (wins_after - wins_before)),
        "wins_added": wins_after - wins_before, "races_logged": log_races,
        "hung_up": sum(c["hung_up"] for c in callers),
        "killed": sum(c["killed"] for c in callers),
        "bad_exits": sum(1 for code in exit_codes if code != 0),
    }
    shutil.rmtree(folder, ignore_errors=True)
    if not os.environ.get("HOST_SCALE_KEEP"):
        shutil.rmtree(trace_dir, ignore_errors=True)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("out")
    parser.add_argument("--nodes", default="16,250",
                        help="node counts to run one after another; the first is the reference")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--door-cores", default="0,1")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    stable_tool = Path(binary).with_name("racelot-stable")
    results = {"runs": []}
    try:
        for count in (int(n) for n in args.nodes.split(",")):
            result = run(binary, count, args.seconds, args.door_cores,
                         str(stable_tool) if stable_tool.exists() else None)
            reference = results["runs"][0] if results["runs"] else result
            if reference["races_per_node_minute"]:
                result["pace_held"] = round(
                    result["races_per_node_minute"] / reference["races_per_node_minute"], 3)
            results["runs"].append(result)
            print(json.dumps(result), flush=True)
    except Exception as error:  # noqa: BLE001 - reported in the table
        results["error"] = f"{type(error).__name__}: {error}"
    Path(args.out).write_text(json.dumps(results, indent=2))
    return 1 if "error" in results else 0


if __name__ == "__main__":
    sys.exit(main())
