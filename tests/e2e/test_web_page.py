"""The standings on the board's web site: the door writes racelot.html and racelot.json into the
folder RACELOT_WEB_DIR names whenever it writes its bulletins, racelot-admin writes them on demand,
and a real browser (Debian's headless Chromium) shows the board's and the league's tables with the
ranks, names and scores, whatever characters the names hold. A caller's visit after a league's
receive keeps the league's table on the page. The browser's screenshots at a
desktop's 1280 x 800 and a phone's 390 x 844 are kept in the build folder
(Testing/Temporary/web-page/)."""

import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

ADMIN = str(Path(harness.BINARY).parent / "racelot-admin")
LEAGUE_TOOL = str(Path(harness.BINARY).parent / "racelot-league")
SAMPLE = os.environ.get("RACELOT_WEB_SAMPLE", str(Path(harness.BINARY).parent / "tests" / "e2e"
                                                  / "web_page_sample"))
SHOTS = harness.ARTIFACTS.parent / "web-page"
CHROMIUM = shutil.which("chromium")

# Names that would break a page, as the score file holds them (written in CP437), and as the page
# shows them.
BOARD = [
    (9000, "<script>alert('x')</script>", "<script>alert('x')</script>"),
    (4200, "Tom & Jerry", "Tom & Jerry"),
    (3100, 'Sam "Ace" O\'Neil', 'Sam "Ace" O\'Neil'),
    (2000, "René Müller ╔═╗", "René Müller ╔═╗"),
    (1500, "Esc\x1b[2J Bell\x07", "Esc [2J Bell "),
] + [(0, "NO NAME", "NO NAME")] * 5
LEAGUE = [
    (12000, "Pat Quick", "Night Owl BBS", "Pat Quick", "Night Owl BBS"),
    (9000, "<script>alert('x')</script>", "Tom & Jerry's <BBS>",
     "<script>alert('x')</script>", "Tom & Jerry's <BBS>"),
    (800, "René Müller ╔═╗", "░▒▓ Café", "René Müller ╔═╗", "░▒▓ Café"),
]


def door_sys(name):
    return ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", name, "Springfield",
            "555-1212", "555-1212", "secret", "100", "5", "01/01/94", "3600", "60", "GR", "24",
            "N", "1", "1", "12/31/99", "7", "Z", "0", "0", "0", "9999"] + [""] * 21


class Tables(html.parser.HTMLParser):
    """The rendered text of each table's body rows, by the id of its section."""

    def __init__(self):
        super().__init__()
        self.tables, self._section, self._row, self._cell = {}, None, None, None

    def handle_starttag(self, tag, attrs):
        if tag == "section":
            self._section = dict(attrs).get("id")
            self.tables[self._section] = []
        elif tag == "tr" and self._section:
            self._row = []
        elif tag in ("td", "th") and self._row is not None:
            self._cell = "" if tag == "td" else None

    def handle_endtag(self, tag):
        if tag in ("td",) and self._cell is not None:
            self._row.append(self._cell)
            self._cell = None
        elif tag == "tr" and self._row:
            self.tables[self._section].append(self._row)
            self._row = None
        elif tag == "tr":
            self._row = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


def chromium(*args):
    """Headless Chromium with a profile of its own, nothing fetched from outside. Its singleton
    socket goes below TMPDIR: in the script's short socket folder, that holds under a deep one."""
    profile = tempfile.mkdtemp(prefix="chromium-")
    command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--hide-scrollbars", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    try:
        done = subprocess.run(command + list(args), capture_output=True, timeout=120,
                              env=dict(os.environ, TMPDIR=str(harness.SOCKET_TMP)))
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if done.returncode != 0:
        raise AssertionError(f"chromium failed: {done.stderr.decode(errors='replace')[-2000:]}")
    return done.stdout.decode("utf-8")


def score_file(entries):
    lines = ["RACELOT.BLT"] + [f" {score} ,{name}" for score, name, _ in entries]
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


class WebPage(harness.DoorTest):
    def setUp(self):
        super().setUp()
        self.dir = harness.door_dir()
        self.web = self.dir / "www"
        self.web.mkdir()
        harness.write_lf(self.dir / "RACELOT.CFG",
                         [str(self.dir / "DOOR.SYS"), "The Paddock BBS", "Sys", "Op", "5"])

    def quit_visit(self, name, env):
        harness.write_lf(self.dir / "DOOR.SYS", door_sys(name))
        caller = self.track(harness.Caller(["RACELOT.CFG", "/FD"], cwd=self.dir, env=env))
        caller.wait_for("PRESENTS")
        caller.type("\r")
        caller.wait_for("Good news! Today was payday.")
        caller.type("\r")
        caller.wait_for("Enter Your Command?")
        caller.type("q")
        self.assertEqual(caller.wait_exit(), 0)

    def league_tool(self, *words, env=None):
        done = subprocess.run([LEAGUE_TOOL, "-d", str(self.dir), *words], capture_output=True,
                              text=True, timeout=60, env={**os.environ, **(env or {})})
        self.assertEqual(done.returncode, 0, f"racelot-league {' '.join(words)}: "
                                             f"{done.stdout}{done.stderr}")
        return done

    def rendered_tables(self):
        """Both tables of the page as the browser renders them, or as the page's text holds
        them without a browser."""
        page = self.web / "racelot.html"
        tables = Tables()
        tables.feed(chromium("--dump-dom", page.as_uri()) if CHROMIUM
                    else page.read_text(encoding="utf-8"))
        return tables.tables

    def test_a_visit_after_the_leagues_receive_keeps_the_leagues_table(self):
        (self.dir / "IN").mkdir()
        harness.write_lf(self.dir / "RACELOT.LGE", ["secret = LEAGUE.KEY"])
        key = self.league_tool("keygen").stdout.strip()
        harness.write_lf(self.dir / "RACELOT.LGE", [
            "league = 7", "board = 1", "name = The Paddock BBS", "address = 2:250/1",
            "inbound = IN", "outbound = OUT", "secret = LEAGUE.KEY",
            f"member = 1, 2:250/1, {key}, The Paddock BBS"])
        (self.dir / "RACELOT.BUL").write_bytes(score_file(
            [(900, "Ann Alpha", None), (400, "René Müller", None)] + [(0, "NO NAME", None)] * 8))
        self.league_tool("send")
        # The league's receive runs without RACELOT_WEB_DIR (its own cron job): the page comes
        # from the caller's visit alone.
        self.league_tool("receive")
        self.assertFalse((self.web / "racelot.html").exists())

        self.quit_visit("JO RAY", {"RACELOT_WEB_DIR": str(self.web)})
        tables = self.rendered_tables()
        self.assertEqual(list(tables), ["board", "league"])
        self.assertEqual(tables["board"][:3], [["1.", "Jo Ray", "1000"], ["2.", "Ann Alpha", "900"],
                                               ["3.", "René Müller", "400"]])
        league = [["1.", "Ann Alpha", "The Paddock BBS", "900"],
                  ["2.", "René Müller", "The Paddock BBS", "400"]]
        league += [[f"{rank}.", "NO NAME", "", "0"] for rank in range(3, 11)]
        self.assertEqual(tables["league"], league, "the standings of the receive, not the visit's")
        data = json.loads((self.web / "racelot.json").read_text(encoding="utf-8"))
        self.assertEqual(data["league"]["scores"][0],
                         {"rank": 1, "score": 900, "name": "Ann Alpha", "board": "The Paddock BBS"})
        self.assertNotIn("note", harness.session_log(self.dir)[-1])

        # A damaged table costs the page the league's table, never the board's, and says why.
        (self.dir / "LEAGUE" / "WEBTABLE.DAT").write_bytes(b"\x00garbage\n")
        self.quit_visit("SAM LEE", {"RACELOT_WEB_DIR": str(self.web)})
        tables = self.rendered_tables()
        self.assertEqual(list(tables), ["board"])
        self.assertEqual(tables["board"][2], ["3.", "Ann Alpha", "900"])
        note = harness.session_log(self.dir)[-1].get("note", "")
        self.assertIn("web page without the league's table: LEAGUE/WEBTABLE.DAT line 1", note)

    def test_the_door_writes_the_page_with_its_bulletins_and_a_bad_folder_costs_nothing(self):
        self.quit_visit("JO RAY", {"RACELOT_WEB_DIR": str(self.web)})
        data = json.loads((self.web / "racelot.json").read_text(encoding="utf-8"))
        self.assertEqual(data["version"], 1)
        self.assertEqual(data["board"], "The Paddock BBS")
        self.assertEqual(data["scores"][0], {"rank": 1, "score": 1000, "name": "Jo Ray"})
        self.assertIsNone(data["league"])
        self.assertIn("<td class=\"name\">Jo Ray</td>",
                      (self.web / "racelot.html").read_text(encoding="utf-8"))
        self.assertEqual(sorted(p.name for p in self.web.iterdir()),
                         ["racelot.html", "racelot.json"], "no temporary file left")

        self.quit_visit("SAM LEE", {"RACELOT_WEB_DIR": str(self.dir / "no-such-folder")})
        self.assertIn(b" 1000 ,Sam Lee", (self.dir / "RACELOT.BUL").read_bytes())
        self.assertFalse((self.dir / "KELVOR.ERR").exists())
        last = harness.session_log(self.dir)[-1]
        self.assertEqual(last.get("end"), "quit", last)
        self.assertIn("web page not written to", last.get("note", ""), last)

    def test_hostile_names_reach_the_json_and_a_real_browser_readable(self):
        if CHROMIUM is None:
            self.skipTest("chromium is not installed (sh tools/setup.sh)")
        (self.dir / "RACELOT.BUL").write_bytes(score_file(BOARD))
        done = subprocess.run([ADMIN, "-d", str(self.dir), "web", str(self.web), "RACELOT.CFG"],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)

        data = json.loads((self.web / "racelot.json").read_text(encoding="utf-8"))
        self.assertEqual(data["board"], "The Paddock BBS")
        self.assertEqual([(e["rank"], e["score"], e["name"]) for e in data["scores"]],
                         [(rank, score, shown)
                          for rank, (score, _, shown) in enumerate(BOARD, start=1)])

        # The page the tool wrote, as the browser has it after loading it from the folder.
        tables = Tables()
        tables.feed(chromium("--dump-dom", (self.web / "racelot.html").as_uri()))
        self.assertEqual(list(tables.tables), ["board"])
        self.assertEqual(tables.tables["board"],
                         [[f"{rank}.", shown, str(score)]
                          for rank, (score, _, shown) in enumerate(BOARD, start=1)])

        # With a league: both tables, and the pictures of a desktop's and a phone's screen.
        league_dir = self.dir / "league-www"
        league_dir.mkdir()
        standings = ["RACELOT Top Ten Scores", "The Paddock BBS", "Dixie League"]
        standings += [f"B\t{score}\t{name}" for score, name, _ in BOARD]
        standings += [f"L\t{score}\t{name}\t{board}" for score, name, board, _, _ in LEAGUE]
        done = subprocess.run([SAMPLE, str(league_dir)], capture_output=True,
                              input=("\n".join(standings) + "\n").encode("cp437"))
        self.assertEqual(done.returncode, 0, done.stderr)
        page = (league_dir / "racelot.html").as_uri()
        tables = Tables()
        tables.feed(chromium("--dump-dom", page))
        self.assertEqual(list(tables.tables), ["board", "league"])
        self.assertEqual(tables.tables["league"],
                         [[f"{rank}.", name, board, str(score)]
                          for rank, (score, _, _, name, board) in enumerate(LEAGUE, start=1)])
        league = json.loads((league_dir / "racelot.json").read_text(encoding="utf-8"))["league"]
        self.assertEqual(league["name"], "Dixie League")
        self.assertEqual([(e["rank"], e["score"], e["name"], e["board"]) for e in league["scores"]],
                         [(rank, score, name, board)
                          for rank, (score, _, _, name, board) in enumerate(LEAGUE, start=1)])

        SHOTS.mkdir(parents=True, exist_ok=True)
        for width, height in ((1280, 800), (390, 844)):
            shot = SHOTS / f"racelot-{width}x{height}.png"
            shot.unlink(missing_ok=True)
            chromium(f"--window-size={width},{height}", f"--screenshot={shot}", page)
            self.assertTrue(shot.exists() and shot.stat().st_size > 0, shot)


if __name__ == "__main__":
    harness.main()
