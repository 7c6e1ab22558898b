"""What one node of the real racelot binary costs the BBS machine in memory, with 16 nodes running
at once in one door folder as a multi-node BBS runs them.

Each node is a remote caller ("/FD", a DOOR.SYS drop file for its node, 38400 bps, the door's
standard input and output on a pseudo-terminal). All 16 callers go through the title and payday
screens to the main menu, run one race (horse 1, $10) and come back to the menu; then, with all 16
doors parked there, every door's /proc/PID/smaps_rollup gives its proportional set size (PSS: its
private pages and its share of the pages it maps with others) and its unique set size (USS: the
private pages alone, what one more node adds), and /proc/PID/status its peak resident size so far
(VmHWM). The first node's /proc/PID/smaps is summed by mapping to show where the memory goes.
Then every caller quits and each door must end with exit code 0.

Usage: /usr/bin/python3 bench/memory_bench.py BINARY OUT.json [--nodes N]
The caller's side is a pyte terminal emulator (Debian python3-pyte).
"""

import argparse
import json
import os
import select
import shutil
import statistics
import sys
import tempfile
import time
from collections import defaultdict
from pathlib import Path

from pty_caller import PtyCaller

SOURCE_DIR = Path(__file__).resolve().parents[1]
CONNECT_RATE = "38400"


def door_sys_lines(node, name):
    """A DOOR.SYS of 52 lines as a Linux BBS writes it, for `name` on `node`, logged on now."""
    now = time.localtime()
    return [
        "COM1:", CONNECT_RATE, "8", str(node), CONNECT_RATE, "Y", "N", "Y", "Y", name,
        "Springfield, IL", "217-555-0142", "217-555-0199", "HORSES", "50", "27", "12/19/26",
        "3540", "59", "GR", "24", "N", "ABCDEFG", "1", "12/31/99", "42", "Z", "12", "34", "0",
        "2048", "03/15/75", "/home/bbs/main", "/home/bbs/gen", "Sam Sysop", "Rider", "00:00",
        "Y", "Y", "N", "7", "0", "12/18/26", f"{now.tm_hour:02d}:{now.tm_min:02d}", "14:02",
        "9999", "0", "120", "860", "Likes fast horses", "3", "17",
    ]


def write_lf(path, lines):
    Path(path).write_bytes(("\n".join(lines) + "\n").encode("cp437"))


def door_folder(nodes):
    """One door folder for every node: the bundled stable, one configuration file whose drop-file
    path names the node (%PCBNODE%, set in each door's environment), a DOOR.SYS per node."""
    path = Path(tempfile.mkdtemp(prefix="racelot-memory-"))
    shutil.copy(SOURCE_DIR / "data" / "RACELOT.DAT", path / "RACELOT.DAT")
    write_lf(path / "racelot.cfg",
             [f"{path}/node%PCBNODE%/door.sys", "Night Owl", "Sam", "Sysop", "5"])
    for node in range(1, nodes + 1):
        (path / f"node{node}").mkdir()
        write_lf(path / f"node{node}" / "door.sys",
                 door_sys_lines(node, f"RIDER {chr(ord('A') + node - 1)}"))
    (path / "sysop").mkdir(mode=0o700)
    return path


class Node(PtyCaller):
    """One door on a pseudo-terminal, its caller a pyte screen that answers the ANSI request."""

    def __init__(self, binary, folder, node):
        super().__init__()
        self.exit_code = None
        env = dict(os.environ)
        env.pop("RACELOT_PACING", None)
        env["PCBNODE"] = str(node)
        env["RACELOT_SYSOP_DIR"] = str(folder / "sysop")
        here = os.getcwd()
        os.chdir(folder)
        try:
            # A new session with the pseudo-terminal as its standard handles, as a BBS starts a door.
            pid = os.posix_spawn(
                binary, [binary, "racelot.cfg", "/FD"], env, setsid=True,
                file_actions=[(os.POSIX_SPAWN_DUP2, self.slave, fd) for fd in (0, 1, 2)])
        finally:
            os.chdir(here)
        self.spawned(pid)

    def pump(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            self.stream.feed(data.decode("cp437"))

    def reaped(self):
        return self.exit_code is not None

    def reap(self):
        if self.exit_code is not None:
            return True
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if pid == self.pid:
            self.exit_code = os.waitstatus_to_exitcode(status)
        return self.exit_code is not None


def all_reach(nodes, needle, timeout=120.0):
    """Pumps every node until each screen shows `needle`."""
    deadline = time.monotonic() + timeout
    waiting = list(nodes)
    while waiting:
        if time.monotonic() > deadline:
            raise RuntimeError(f"{needle!r} never appeared on node {nodes.index(waiting[0]) + 1}:"
                               f"\n{waiting[0].text()}")
        for node in nodes:
            node.pump(0)
        waiting = [node for node in waiting if needle not in node.text()]
        if waiting:
            select.select([node.master for node in waiting], [], [], 0.05)


def step(nodes, keys, needle, timeout=120.0):
    for node in nodes:
        node.type(keys)
    all_reach(nodes, needle, timeout)


def rollup(pid):
    """Kilobyte figures of a process from /proc: Rss, Pss, Uss (private clean and dirty), VmHWM."""
    fields = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
        name, value = line.split(":", 1)
        fields[name] = int(value.split()[0])
    status = Path(f"/proc/{pid}/status").read_text()
    hwm = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmHWM:"))
    return {"rss_kib": fields["Rss"], "pss_kib": fields["Pss"],
            "uss_kib": fields["Private_Clean"] + fields["Private_Dirty"],
            "anonymous_kib": fields["Anonymous"], "hwm_kib": hwm}


def mappings(pid):
    """Rss, Pss and Uss in KiB summed by what is mapped (a file's name, [heap], [stack], [anon])."""
    totals = defaultdict(lambda: {"rss_kib": 0, "pss_kib": 0, "uss_kib": 0})
    name = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        parts = line.split()
        if not parts[0].endswith(":"):
            name = parts[5] if len(parts) > 5 else "[anon]"
            continue
        if parts[0] == "Rss:":
            totals[name]["rss_kib"] += int(parts[1])
        elif parts[0] == "Pss:":
            totals[name]["pss_kib"] += int(parts[1])
        elif parts[0] in ("Private_Clean:", "Private_Dirty:"):
            totals[name]["uss_kib"] += int(parts[1])
    return dict(sorted(((Path(k).name if k.startswith("/") else k, v)
                        for k, v in totals.items() if v["rss_kib"]),
                       key=lambda item: -item[1]["rss_kib"]))


def sixteen_nodes(binary, count):
    folder = door_folder(count)
    nodes = []
    try:
        for number in range(1, count + 1):
            nodes.append(Node(binary, folder, number))
        all_reach(nodes, "PRESENTS")
        step(nodes, "\r", "Good news! Today was payday.")
        step(nodes, "\r", "Enter Your Command?")
        step(nodes, "P", "Enter your Horse number <1-5> (@=Quit) ?")
        step(nodes, "1\r", "Enter your Wager $<1 -")
        step(nodes, "10\r", "Do you want to play again <Y/N> ?", timeout=300)
        step(nodes, "N", "Enter Your Command?")
        for _ in range(10):  # let the menu's last bytes leave every door
            for node in nodes:
                node.pump(0.01)
        figures = [rollup(node.pid) for node in nodes]
        where = mappings(nodes[0].pid)
        for node in nodes:
            node.type("Q")
        deadline = time.monotonic() + 60
        while not all(node.reap() for node in nodes) and time.monotonic() < deadline:
            for node in nodes:
                node.pump(0.01)
        exit_codes = [node.exit_code for node in nodes]
    finally:
        for node in nodes:
            node.close()
        shutil.rmtree(folder, ignore_errors=True)
    if any(code != 0 for code in exit_codes):
        raise RuntimeError(f"the doors' exit codes: {exit_codes}")
    summary = {"nodes": count}
    for key in ("rss_kib", "pss_kib", "uss_kib", "hwm_kib"):
        values = [figure[key] for figure in figures]
        summary[key] = {"mean": statistics.mean(values), "max": max(values), "min": min(values)}
    return {**summary, "per_node": figures, "node1_mappings": where}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("out")
    parser.add_argument("--nodes", type=int, default=16)
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    try:
        results = {"sixteen_nodes": sixteen_nodes(binary, args.nodes)}
    except Exception as error:  # noqa: BLE001 - reported in the table
        results = {"sixteen_nodes": {"error": f"{type(error).__name__}: {error}"}}
    Path(args.out).write_text(json.dumps(results, indent=2))
    print(json.dumps(results, indent=2))
    return 1 if "error" in results["sixteen_nodes"] else 0


if __name__ == "__main__":
    sys.exit(main())
