"""League play across boards with the real racelot-league: three door folders linked in a chain
A - B - C, so that A and C hear of each other only through B. The test carries the mail itself,
as a mailer would: every file attached in a board's outbound flow file is copied into the linked
board's inbound and taken out of the outbound. Rounds of send, carry and receive bring the same
league top ten to all three boards; a damaged packet and one signed with a key that is not on the
roster are refused, logged and change nothing; a receive killed with SIGKILL anywhere is
completed by the next run to the same standings."""

import os
import shutil
import signal
import subprocess
import time
import unittest
from pathlib import Path

import harness

SOURCE_DIR = Path(os.environ.get("RACELOT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY = Path(os.environ.get("RACELOT_BIN", SOURCE_DIR / "build" / "racelot"))
TOOL = BINARY.parent / "racelot-league"

LEAGUE = 7
# Board number: (name, net/node on zone 2, links)
BOARDS = {1: ("Alpha BBS", 1, [2]), 2: ("Bravo BBS", 2, [1, 3]), 3: ("Charlie BBS", 3, [2])}


def league_tool(folder, *words, check=True):
    done = subprocess.run([str(TOOL), "-d", str(folder), *words], capture_output=True, text=True,
                          timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"racelot-league {' '.join(words)}: {done.returncode}\n"
                             f"{done.stdout}{done.stderr}")
    return done


def write_score_file(folder, players):
    """The board's own top ten, as the game leaves it in RACELOT.BUL."""
    lines = ["RACELOT.BLT"] + [f" {score} ,{name}" for name, score in players]
    lines += ["0,NO NAME"] * (10 - len(players))
    (Path(folder) / "RACELOT.BUL").write_bytes(("\r\n".join(lines) + "\r\n").encode("cp437"))


def write_league_config(folder, board, roster, bulletin="LEAGUE.BLT"):
    name, node, links = BOARDS[board]
    lines = [f"league = {LEAGUE}", f"board = {board}", f"name = {name}",
             f"address = 2:250/{node}", "inbound = IN", "outbound = OUT", "secret = LEAGUE.KEY",
             f"bulletin = {bulletin}"]
    lines += [f"member = {number}, 2:250/{BOARDS[number][1]}, {key}, {BOARDS[number][0]}"
              for number, key in roster.items()]
    lines += [f"link = {link}" for link in links]
    harness.write_lf(Path(folder) / "RACELOT.LGE", lines)


def league_players(folder):
    """The players' and boards' part of the league bulletin's rank lines."""
    return [line for line in harness.text_lines(Path(folder) / "LEAGUE.BLT")[3:13]]


def attached(flow, origin):
    """The packet of the origin board attached in the flow file (its name starts with the origin
    in three base-36 letters)."""
    paths = [Path(line[1:]) for line in flow.read_text().splitlines()]
    return next(path for path in paths if path.name.startswith(f"{origin:03}"))


def log_events(folder):
    path = Path(folder) / "LEAGUE" / "LEAGUE.LOG"
    return [harness.logfmt(line) for line in path.read_text().splitlines()] if path.exists() else []


class League(unittest.TestCase):
    def setUp(self):
        self.doors = {}
        for board in BOARDS:
            folder = harness.door_dir()
            (folder / "IN").mkdir()
            harness.write_lf(folder / "RACELOT.LGE", ["secret = LEAGUE.KEY"])
            self.doors[board] = folder
        # Every board makes its key before there is a roster; the coordinator collects them.
        self.roster = {}
        for board, folder in self.doors.items():
            made = league_tool(folder, "keygen")
            self.roster[board] = made.stdout.strip()
            self.assertEqual(oct((folder / "LEAGUE.KEY").stat().st_mode & 0o777), "0o600")
        for board, folder in self.doors.items():
            write_league_config(folder, board, self.roster)
        write_score_file(self.doors[1], [("Ann Alpha", 900), ("Al Alpha", 400), ("Amy Alpha", 50)])
        write_score_file(self.doors[2], [("Bob Bravo", 800), ("Bea Bravo", 300)])
        write_score_file(self.doors[3], [("Cy Charlie", 1000), ("Cat Charlie", 700),
                                         ("Cal Charlie", 600), ("Cid Charlie", 200),
                                         ("Cob Charlie", 100), ("Coe Charlie", 20)])

    def carry_mail(self):
        """What the mailers do: every attached file to its link's inbound, then off the
        outbound (the "^" mark), and the flow file done."""
        for board, folder in self.doors.items():
            for link in BOARDS[board][2]:
                flow = folder / "OUT" / f"00fa{BOARDS[link][1]:04x}.flo"
                if not flow.exists():
                    continue
                for line in flow.read_text().splitlines():
                    self.assertTrue(line.startswith("^/"), line)
                    packet = Path(line[1:])
                    if packet.exists():
                        shutil.copy(packet, self.doors[link] / "IN" / packet.name)
                        packet.unlink()
                flow.unlink()

    def league_round(self):
        for folder in self.doors.values():
            league_tool(folder, "send")
        self.carry_mail()
        for folder in self.doors.values():
            league_tool(folder, "receive")

    def test_a_chain_of_three_boards_ends_with_one_league_table_on_every_board(self):
        expected = [("Cy Charlie", "Charlie BBS", 1000), ("Ann Alpha", "Alpha BBS", 900),
                    ("Bob Bravo", "Bravo BBS", 800), ("Cat Charlie", "Charlie BBS", 700),
                    ("Cal Charlie", "Charlie BBS", 600), ("Al Alpha", "Alpha BBS", 400),
                    ("Bea Bravo", "Bravo BBS", 300), ("Cid Charlie", "Charlie BBS", 200),
                    ("Cob Charlie", "Charlie BBS", 100), ("Amy Alpha", "Alpha BBS", 50)]
        for rounds in range(1, 5):
            self.league_round()
            tables = {tuple(league_players(folder)) for folder in self.doors.values()}
            if len(tables) == 1 and "Cy Charlie" in "".join(league_players(self.doors[1])):
                break
        # One round takes A's and C's news to B, the next B's news of each to the other.
        self.assertEqual(rounds, 2)
        lines = league_players(self.doors[1])
        for line, (player, board, score) in zip(lines, expected):
            self.assertIn(player, line)
            self.assertIn(board, line)
            self.assertTrue(line.endswith(f"{score:>10}"), line)
        status = league_tool(self.doors[1], "status").stdout
        self.assertIn("Charlie BBS", status)
        self.assertNotIn("never heard", status)
        colour = (self.doors[2] / "LEAGUEG.BLT").read_bytes()
        self.assertIn(b"\x1b[1;31;40m", colour)

        # A damaged packet and one signed with a key not on the roster, in A's inbound.
        state = (self.doors[1] / "LEAGUE" / "STATE.DAT").read_bytes()
        before = league_players(self.doors[1])
        bravo_packet = self.make_bravo_packet()
        damaged = bytearray(bravo_packet.read_bytes())
        damaged[30] ^= 0x01
        (self.doors[1] / "IN" / bravo_packet.name).write_bytes(bytes(damaged))
        forged = self.forged_packet()
        shutil.copy(forged, self.doors[1] / "IN" / forged.name)
        received = league_tool(self.doors[1], "receive")
        refused = [e for e in log_events(self.doors[1]) if e.get("event") == "refused"]
        self.assertEqual(sorted(e["file"] for e in refused), sorted([bravo_packet.name, forged.name]))
        self.assertEqual({e["reason"] for e in refused}, {"bad signature"})
        self.assertIn("event=refused", received.stdout)
        self.assertEqual(sorted(p.name for p in (self.doors[1] / "LEAGUE" / "BAD").iterdir()),
                         sorted([bravo_packet.name, forged.name]))
        self.assertEqual(list((self.doors[1] / "IN").iterdir()), [])
        self.assertEqual((self.doors[1] / "LEAGUE" / "STATE.DAT").read_bytes(), state)
        self.assertEqual(league_players(self.doors[1]), before)

    def make_bravo_packet(self):
        """A new packet of board B, taken out of its outbound before the mailer sees it."""
        write_score_file(self.doors[2], [("Bob Bravo", 5000)])
        league_tool(self.doors[2], "send")
        flow = self.doors[2] / "OUT" / "00fa0001.flo"
        packet = attached(flow, origin=2)
        kept = harness.SCRIPT_TMP / packet.name
        shutil.move(packet, kept)
        flow.unlink()
        (self.doors[2] / "OUT" / "00fa0003.flo").unlink()
        return kept

    def forged_packet(self):
        """A board that calls itself C, with a key of its own that is not on the roster."""
        folder = harness.door_dir()
        harness.write_lf(folder / "RACELOT.LGE", ["secret = LEAGUE.KEY"])
        own_key = league_tool(folder, "keygen").stdout.strip()
        write_league_config(folder, 3, {**self.roster, 3: own_key})
        write_score_file(folder, [("Mallory", 2_000_000_000)])
        state = self.doors[3] / "LEAGUE" / "STATE.DAT"
        (folder / "LEAGUE").mkdir()
        shutil.copy(state, folder / "LEAGUE" / "STATE.DAT")  # the next sequence of C's
        league_tool(folder, "send")
        return attached(folder / "OUT" / "00fa0002.flo", origin=3)

    def test_a_receive_killed_anywhere_is_completed_by_the_next_run(self):
        # B and C make their packets and B passes C's on; A's inbound gets them and a pile of
        # damaged ones, so that a receive takes long enough to be killed in the middle.
        for board in (2, 3):
            league_tool(self.doors[board], "send")
        self.carry_mail()
        league_tool(self.doors[2], "receive")
        league_tool(self.doors[2], "send")
        self.carry_mail()
        inbound = self.doors[1] / "IN"
        packets = sorted(inbound.iterdir())
        self.assertEqual(len(packets), 3)  # B's two (the older one to be ignored) and C's
        for sequence in range(2, 300):
            (inbound / f"004{sequence:05X}.RLP").write_bytes(b"RLGP\x01" + b"\0" * 40)
        start = harness.SCRIPT_TMP / "league-before"
        shutil.copytree(self.doors[1], start, symlinks=True)

        def fresh_copy(name):
            folder = harness.SCRIPT_TMP / name
            shutil.copytree(start, folder, symlinks=True)
            return folder

        clean = fresh_copy("league-clean")
        league_tool(clean, "receive")
        reference_state = (clean / "LEAGUE" / "STATE.DAT").read_bytes()
        reference = league_players(clean)
        self.assertIn("Cy Charlie", reference[0])

        killed_midway = 0
        for attempt, delay in enumerate([0.0, 0.005, 0.01, 0.02, 0.04, 0.08, 0.16, 0.3]):
            folder = fresh_copy(f"league-killed-{attempt}")
            run = subprocess.Popen([str(TOOL), "-d", str(folder), "receive"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            run.send_signal(signal.SIGKILL)
            if run.wait(timeout=60) == -signal.SIGKILL:
                killed_midway += 1
            league_tool(folder, "receive")
            with self.subTest(delay=delay):
                self.assertEqual((folder / "LEAGUE" / "STATE.DAT").read_bytes(), reference_state)
                self.assertEqual(league_players(folder), reference)
                self.assertEqual(list((folder / "IN").iterdir()), [])
                self.assertEqual(len(list((folder / "LEAGUE" / "BAD").iterdir())), 298)
        self.assertGreater(killed_midway, 0, "no receive was killed before it finished")


if __name__ == "__main__":
    harness.main()
