"""The figures of one `make bench` run against their limits, as one table.

Usage: /usr/bin/python3 bench/table.py RESULTS_DIR
RESULTS_DIR holds the Google Benchmark JSON of each *_bench program (NAME.json), session.json
from bench/session_bench.py and memory.json from bench/memory_bench.py. Every ratio is the figure over its limit, both from the same run, so
that below 1 meets the target; a limit that is itself measured (the exec of /bin/true, linear
growth from the 1,000-player time, one node alone) is measured in this run too.
"""

import json
import math
import sys
from pathlib import Path

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_benchmarks(path):
    if not path.exists():
        return {}
    runs = json.loads(path.read_text()).get("benchmarks", [])
    return {run["name"]: run for run in runs if run.get("run_type") == "iteration"}


def big_o(path, prefix):
    """Google Benchmark's fit of the order of growth: "118.9 N (RMS 7 %)"."""
    if not path.exists():
        return ""
    runs = {run["name"]: run for run in json.loads(path.read_text()).get("benchmarks", [])}
    fit = runs.get(f"{prefix}_BigO")
    rms = runs.get(f"{prefix}_RMS")
    if not fit:
        return ""
    text = f"fit {fit['real_coefficient']:.3g} {fit['big_o']}"
    if rms:
        text += f", RMS {100 * rms['rms']:.0f} %"
    return text


def seconds(run):
    return run["real_time"] * UNIT_SECONDS[run["time_unit"]]


def find(runs, prefix):
    for name, run in runs.items():
        if name == prefix or name.startswith(prefix + "/"):
            return run
    return None


# Growth over the 100-fold range counts as linear up to x125: a linear routine measures near x100,
# and the small case runs warmer in the caches.
LINEAR_LIMIT = 125


def human_time(value):
    if value >= 1:
        return f"{value:.2f} s"
    if value >= 1e-3:
        return f"{value * 1e3:.2f} ms"
    return f"{value * 1e6:.1f} us"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measured, limit, ratio):
        verdict = "-" if ratio is None else ("ok" if ratio < 1 else "OVER")
        ratio_text = "-" if ratio is None else f"{ratio:.3f}"
        self.rows.append((figure, measured, limit, ratio_text, verdict))

    def missing(self, figure, why):
        self.rows.append((figure, why, "", "", "MISSING"))

    def print(self):
        header = ("figure", "measured", "limit", "ratio", "")
        widths = [max(len(str(row[i])) for row in self.rows + [header]) for i in range(5)]
        line = "  ".join("-" * w for w in widths)
        print(line)
        print("  ".join(str(header[i]).ljust(widths[i]) for i in range(5)))
        print(line)
        for row in self.rows:
            print("  ".join(str(row[i]).ljust(widths[i]) for i in range(5)))
        print(line)


def idle_rows(table, session):
    for key, label in (("idle_local", "idle CPU, local session (tmux)"),
                       ("idle_remote", "idle CPU, remote /FD session (pty)")):
        idle = session.get(key)
        if not idle or "cpu_s" not in idle:
            table.missing(label, (idle or {}).get("error", "not measured"))
            continue
        share = 100 * idle["cpu_s"] / idle["wall_s"]
        table.add(label,
                  f"{share:.3f} % of a core over {idle['wall_s']:.0f} s, "
                  f"{idle['wakeups_per_s']:.1f} wake-ups/s", "0.5 %", share / 0.5)


def start_up_rows(table, session):
    start = session.get("start_up")
    if not start or "error" in start:
        table.missing("start-up to title screen", (start or {}).get("error", "not measured"))
        return
    limit = 0.050
    for charset, label in (("cp437", "CP437"), ("utf8", "UTF-8")):
        run = start[charset]
        table.add(f"start-up to the whole title, {label} terminal (pacing off)",
                  f"{human_time(run['title_s'])} (fastest {human_time(run['title_min_s'])})",
                  f"{human_time(limit)}", run["title_s"] / limit)
    reference = 10 * start["true_s"]
    run = start["cp437"]
    table.add("start-up to the title's first byte, CP437 terminal",
              f"{human_time(run['first_byte_s'])} (fastest {human_time(run['first_byte_min_s'])})",
              f"10 x exec /bin/true = {human_time(reference)}", run["first_byte_s"] / reference)


def memory_rows(table, session, memory):
    """Peak RSS of a whole /FD session, then the memory of each of 16 nodes running at once."""
    limit_kib = 2 * 1024
    for key, label in (("session", "peak RSS, whole /FD session"),
                       ("session_100k", "peak RSS, session with 100,000 players")):
        run = session.get(key)
        if not run or "error" in run:
            table.missing(label, (run or {}).get("error", "not measured"))
            continue
        table.add(label, f"{run['peak_rss_kib'] / 1024:.2f} MiB", "2 MiB",
                  run["peak_rss_kib"] / limit_kib)
    nodes = memory.get("sixteen_nodes")
    if not nodes or "error" in nodes:
        table.missing("16 nodes: memory of a node", (nodes or {}).get("error", "not measured"))
        return
    node_limit_kib = 1024
    for key, label in (("uss_kib", "USS, the private memory one more adds"),
                       ("pss_kib", "PSS, its share of the shared pages included")):
        figure = nodes[key]
        table.add(f"{nodes['nodes']} nodes: {label}",
                  f"{figure['mean']:.0f} KiB a node (most {figure['max']:.0f} KiB)", "1 MiB",
                  figure["max"] / node_limit_kib)
    rss = nodes["hwm_kib"]
    table.add(f"  peak RSS of each of the {nodes['nodes']}",
              f"{rss['mean'] / 1024:.2f} MiB (most {rss['max'] / 1024:.2f} MiB)", "-", None)


def scale_rows(table, runs, path):
    for prefix, label in (("BM_LogIn", "log-in, caller last of N players"),
                          ("BM_Settlement", "settlement of one race, N players"),
                          ("BM_ScoreboardUpdate", "scoreboard update, N players")):
        small = runs.get(f"{prefix}/1000")
        large = runs.get(f"{prefix}/100000")
        if not small or not large:
            table.missing(label, "not measured")
            continue
        growth = seconds(large) / seconds(small)
        exponent = math.log(growth) / math.log(100) if growth > 0 else 0
        table.add(f"{label} (100,000)", human_time(seconds(large)), "-", None)
        table.add(f"  growth 1,000 -> 100,000",
                  f"x{growth:.1f}, about N^{max(exponent, 0):.2f} ({big_o(path, prefix)})",
                  f"linear: x{LINEAR_LIMIT} = {human_time(LINEAR_LIMIT * seconds(small))}",
                  growth / LINEAR_LIMIT)
        if prefix == "BM_LogIn":
            small = runs.get("BM_ChunkedScan/1000")
            large = runs.get("BM_ChunkedScan/100000")
            if small and large:
                growth = seconds(large) / seconds(small)
                table.add("  the same search read in 64 KiB chunks",
                          f"{human_time(seconds(large))}, growth x{growth:.1f}",
                          f"linear: x{LINEAR_LIMIT}", growth / LINEAR_LIMIT)
    small = runs.get("BM_SettlementByStable/1000")
    large = runs.get("BM_SettlementByStable/100000")
    if small and large:
        growth = seconds(large) / seconds(small)
        table.add("settlement, 100,000 horses in the stable", human_time(seconds(large)), "-",
                  None)
        table.add("  growth 1,000 -> 100,000 horses",
                  f"x{growth:.1f}, about N^{math.log(growth) / math.log(100):.2f}",
                  f"linear: x{LINEAR_LIMIT}", growth / LINEAR_LIMIT)


def output_rows(table, session, pacing):
    race = session.get("session")
    if race and "error" not in race:
        rate = session.get("connect_rate", 38400)
        table.add("bytes to the caller for one race",
                  f"{race['race_bytes']} bytes ({race['race_seconds']:.1f} s at {rate}; "
                  f"{race['race_bytes'] * 10 / 2400:.0f} s of line at 2400)", "-", None)
    else:
        table.missing("bytes to the caller for one race", "not measured")
    for rate in (2400, 9600, 38400, 115200):
        run = find(pacing, f"BM_PacedSecond/{rate}")
        if not run:
            table.missing(f"pacing at {rate}", "not measured")
            continue
        measured = 1.0 / seconds(run)  # one second's characters were sent
        table.add(f"pacing at {rate}", f"measured/configured {measured:.4f}", "within 5 %",
                  abs(measured - 1) / 0.05)


def paste_rows(table, runs):
    """A 1 MB paste into a full line: the bytes back are bounded by one bell (23 bytes) per half
    second of paste on top of the line's own prompt and echo (200 bytes)."""
    for rate, label in ((0, "unpaced"), (38400, "at 38400")):
        run = find(runs, f"BM_PasteIntoAFullLine/{rate}")
        figure = f"a 1 MB paste into a full line, {label}"
        if not run:
            table.missing(figure, "not measured")
            continue
        took = run["seconds"]
        table.add(figure + ": time to the Enter after it", human_time(took), "1 s", took / 1.0)
        limit = 200 + 46 * took
        table.add(figure + ": bytes back", f"{run['bytes_back']:.0f} bytes",
                  f"200 + 46 a second = {limit:.0f} bytes", run["bytes_back"] / limit)


def multi_node_rows(table, runs):
    one = find(runs, "BM_Nodes/1/0")
    many = find(runs, "BM_Nodes/16/0")
    what_if = find(runs, "BM_Nodes/16/1")
    if not one or not many:
        table.missing("16 nodes", "not measured")
        return
    table.add("16 nodes: file operations a second", f"{many['ops_per_s']:.0f}/s",
              f"1 node alone: {one['ops_per_s']:.0f}/s", one["ops_per_s"] / many["ops_per_s"])
    limit_ms = 15 * one["slowest_op_ms"]
    table.add("16 nodes: worst wait for a file lock",
              f"{many['worst_lock_wait_ms']:.1f} ms (mean {many['mean_lock_wait_ms']:.2f} ms)",
              f"15 x slowest op alone = {limit_ms:.1f} ms", many["worst_lock_wait_ms"] / limit_ms)
    for name in ("RACELOT.USR", "RACELOT.DAT", "RACELOT.BUL"):
        key = f"worst_wait_ms_{name}"
        if key in many:
            table.add(f"  worst wait for {name}", f"{many[key]:.1f} ms", "-", None)
    if what_if:
        table.add("  what if the bulletins were not flushed",
                  f"{what_if['ops_per_s']:.0f} ops/s, worst wait "
                  f"{what_if['worst_lock_wait_ms']:.1f} ms (mean {what_if['mean_lock_wait_ms']:.2f} ms)",
                  "-", None)


# A door host's targets for each node count: races per node per minute against the first (the
# smallest) run, key-to-echo p99, PSS a node; the system calls per KiB are held against a tenth
# of the 740 a KiB that the same count (strace -c on one node of 16) gave when the paced line
# wrote a few bytes at a time.
ECHO_P99_LIMIT_MS = 50
PSS_LIMIT_KIB = 300
SYSCALLS_PER_KIB_BEFORE = 740


def host_scale_rows(table, host):
    if not host or "error" in host or not host.get("runs"):
        table.missing("door host: N nodes on two cores", (host or {}).get("error", "not measured"))
        return
    for run in host["runs"]:
        n = run["nodes"]
        race = run.get("race_seconds") or {}
        table.add(f"{n} nodes: races per node a minute", f"{run['races_per_node_minute']:.2f} "
                  f"(race p50 {race.get('p50', 0):.2f} s), {run['visits']} visits",
                  "0.9 of the first run",
                  0.9 / run["pace_held"] if run.get("pace_held") else None)
        echo = run.get("key_to_echo_ms")
        if echo:
            table.add(f"  key to echo p50 / p99 / max", f"{echo['p50']:.1f} / {echo['p99']:.1f} / "
                      f"{echo['max']:.1f} ms", f"p99 {ECHO_P99_LIMIT_MS} ms",
                      echo["p99"] / ECHO_P99_LIMIT_MS)
        for key, label in (("lock_wait_ms", "lock wait"), ("settlement_ms", "settlement")):
            figure = run.get(key)
            if figure:
                table.add(f"  {label} p99 / max", f"{figure['p99']:.1f} / {figure['max']:.1f} ms "
                          f"({figure['count']})", "-", None)
        table.add("  CPU a visit", f"{run['cpu_seconds_per_visit'] * 1000:.0f} ms", "-", None)
        if run.get("pss_kib"):
            table.add("  PSS a node", f"{run['pss_kib']['mean']:.0f} KiB (most "
                      f"{run['pss_kib']['max']} KiB)", f"{PSS_LIMIT_KIB} KiB",
                      run["pss_kib"]["max"] / PSS_LIMIT_KIB)
        if run.get("syscalls_per_kib"):
            table.add("  system calls per KiB sent", f"{run['syscalls_per_kib']:.0f}",
                      f"a tenth of {SYSCALLS_PER_KIB_BEFORE}",
                      run["syscalls_per_kib"] / (SYSCALLS_PER_KIB_BEFORE / 10))
        faults = run["lost_wins"] != 0 or run["stable_check_status"] != 0 or run["bad_exits"]
        table.add("  lost races, torn stable, failed exits",
                  f"{run['lost_wins']}, {'sound' if run['stable_check_status'] == 0 else 'TORN'},"
                  f" {run['bad_exits']}", "0", 1.0 if faults else 0.0)


def league_rows(table, runs):
    run = find(runs, "BM_LeagueReceive")
    figure = "league: receive the newest packets of 1,000 boards, write the bulletins"
    if not run:
        table.missing(figure, "not measured")
        return
    took = seconds(run)
    table.add(figure, human_time(took), "1 s on one core", took / 1.0)
    table.add("  the league state on disk",
              f"{run['state_bytes'] / 1024:.0f} KiB for {run['boards']:.0f} boards", "-", None)


def web_page_rows(table, runs):
    """The web site's page and data, as a visit writes them beside the bulletins."""
    run = find(runs, "BM_WriteWebPage")
    if not run:
        table.missing("writing the web page", "not measured")
        return
    limit = 2e-3
    table.add("writing the web page (racelot.html and racelot.json, put in place)",
              human_time(seconds(run)), human_time(limit), seconds(run) / limit)
    render = find(runs, "BM_RenderWebPage")
    if render:
        table.add("  making the two texts alone", human_time(seconds(render)), "-", None)


def main():
    results = Path(sys.argv[1])
    session_path = results / "session.json"
    session = json.loads(session_path.read_text()) if session_path.exists() else {}
    memory_path = results / "memory.json"
    memory = json.loads(memory_path.read_text()) if memory_path.exists() else {}
    table = Table()
    idle_rows(table, session)
    start_up_rows(table, session)
    memory_rows(table, session, memory)
    scale_path = results / "game_scale_bench.json"
    scale_rows(table, load_benchmarks(scale_path), scale_path)
    output_rows(table, session, load_benchmarks(results / "link_pacing_bench.json"))
    paste_rows(table, load_benchmarks(results / "paste_bench.json"))
    multi_node_rows(table, load_benchmarks(results / "multi_node_bench.json"))
    host_path = results / "host_scale.json"
    host_scale_rows(table, json.loads(host_path.read_text()) if host_path.exists() else {})
    league_rows(table, load_benchmarks(results / "league_bench.json"))
    web_page_rows(table, load_benchmarks(results / "web_page_bench.json"))
    table.print()
    return 1 if any(row[4] == "MISSING" for row in table.rows) else 0


if __name__ == "__main__":
    sys.exit(main())
