"""The league's mail carried by real FTN mailers: every board of the three-board chain of
test_league.py runs its own binkd on 127.0.0.1 (a free port each, a session password for each
link, the board's BSO outbound and inbound as the guide sets them up), and a mail run is a binkd
poll of each link that has mail waiting. The same cases as with the mail carried by hand must
hold: one league table on every board after two rounds, damaged and forged packets refused, a
killed receive completed by the next run."""

import shutil
import socket
import subprocess
import time
import unittest

import harness
import test_league
from test_league import BOARDS

BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
# A mail run may wait this long for a mailer to finish its session: generous, because the
# sanitizer build runs many tests at once in CI; only a failing run ever waits this long.
MAILER_WAIT = 60.0


def address(board):
    return f"2:250/{BOARDS[board][1]}@fidonet"


def session_password(one, other):
    return f"race{min(one, other)}{max(one, other)}"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_binkd_config(folder, board, ports):
    """A board's binkd.cfg, as the guide's League section gives it."""
    for sub in ("IN", "INSECURE", "MAILER.TMP"):
        (folder / sub).mkdir(exist_ok=True)
    (folder / "OUT").mkdir(exist_ok=True)
    lines = [f"domain fidonet {folder / 'OUT'} 2",
             f"address {address(board)}",
             f'sysname "{BOARDS[board][0]}"',
             'sysop "Sam Sysop"',
             'location "Test"',
             "nodeinfo 115200,TCP,BINKP",
             f"iport {ports[board]}",
             f"inbound {folder / 'IN'}",
             f"inbound-nonsecure {folder / 'INSECURE'}",
             f"temp-inbound {folder / 'MAILER.TMP'}",
             f"pid-file {folder / 'binkd.pid'}",
             f"log {folder / 'binkd.log'}",
             "loglevel 4",
             "try 1",
             "hold 0"]
    lines += [f"node {address(link)} 127.0.0.1:{ports[link]} {session_password(board, link)}"
              for link in BOARDS[board][2]]
    path = folder / "binkd.cfg"
    path.write_text("\n".join(lines) + "\n")
    return path


def wait_for_port(port, server):
    deadline = time.monotonic() + MAILER_WAIT
    while time.monotonic() < deadline:
        if server.poll() is not None:
            raise AssertionError(f"binkd on port {port} ended with {server.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"binkd never listened on port {port}")


class LeagueOverBinkd(test_league.League):
    def setUp(self):
        super().setUp()
        ports = {board: free_port() for board in BOARDS}
        self.configs = {}
        for board, folder in self.doors.items():
            self.configs[board] = write_binkd_config(folder, board, ports)
            server = subprocess.Popen([BINKD, "-s", "-q", str(self.configs[board])],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(self.stop, server)
            wait_for_port(ports[board], server)

    @staticmethod
    def stop(server):
        server.terminate()
        try:
            server.wait(timeout=MAILER_WAIT)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()

    def carry_mail(self):
        """A mail run: each board polls every link it has mail for; a session carries the mail
        both ways, so a link's own mail for the poller comes back in the same session."""
        for board, folder in self.doors.items():
            for link in BOARDS[board][2]:
                flow = folder / "OUT" / f"00fa{BOARDS[link][1]:04x}.flo"
                if not flow.exists():
                    continue
                poll = subprocess.run([BINKD, "-p", "-q", "-P", address(link),
                                       str(self.configs[board])],
                                      capture_output=True, text=True, timeout=MAILER_WAIT)
                self.assertEqual(poll.returncode, 0, poll.stdout + poll.stderr)
        for board, folder in self.doors.items():
            # The mailer keeps its own notes of each try (.try) there; flow files and busy
            # flags must all be gone. The answering mailer may still be dropping its busy flag
            # when the poller has returned, so the outbound is given a while to settle.
            def waiting():
                return sorted(p.name for p in (folder / "OUT").iterdir() if p.suffix != ".try")
            settle_by = time.monotonic() + MAILER_WAIT
            while waiting() and time.monotonic() < settle_by:
                time.sleep(0.05)
            self.assertEqual(waiting(), [], f"left in board {board}'s outbound")
            self.assertEqual(list((folder / "INSECURE").iterdir()), [],
                             f"board {board} took mail in an unpassworded session")


if __name__ == "__main__":
    harness.main()
