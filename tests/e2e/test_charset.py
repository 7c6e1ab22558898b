"""The caller's terminal's character set, found at start-up with the ANSI detection: a UTF-8
terminal that answers the position requests from its own cursor (as xterm does) gets the door's
glyphs as Unicode and nothing but valid UTF-8; a CP437 terminal gets the bytes it always got (the
golden title, tests/e2e/testdata/title-cp437.bin); RACELOT_CHARSET forces either set. Also the
guide's TELNET walk-through shown in a UTF-8 tmux pane with the real telnet(1)."""

import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import dropfiles
import flows
import harness
import test_socat_walkthrough as walkthrough
from harness import Caller, DoorTest, door_dir, now_minute, write_config

GOLDEN_TITLE = Path(__file__).resolve().parent / "testdata" / "title-cp437.bin"
LOGO_TOP = "█████ ▐███▌ ▐████ █████"
LOGO_BOTTOM = "╚═════ ╚═════╝    ╩"
# What comes before the title: the ANSI request and, when the door probes the set, its probe
# (CR, black on black, the two bytes of "é" in UTF-8, a second request), the blanks that wipe it
# and the terminal's own colours back.
DETECTION = re.compile(rb"\A\x1b\[6n(\r\x1b\[0;30;40m\xc3\xa9\x1b\[6n\r  \r\x1b\[0m)?")


class WatchedCaller(Caller):
    """A caller whose screen is looked at after every piece the door sends until the title clears
    it: the cells that showed a character, visibly or not."""

    def __init__(self, *args, **kwargs):
        self.shown = set()
        self.hidden = set()
        super().__init__(*args, **kwargs)

    def feed(self, data):
        super().feed(data)
        if b"\x1b[2J" in self.received:
            return
        for row, line in self.screen.buffer.items():
            for col, cell in line.items():
                if cell.data.strip():
                    invisible = cell.fg == "black" and cell.bg in ("black", "default")
                    (self.hidden if invisible and not cell.reverse else self.shown).add((row, col))


def title_bytes(caller):
    """What the caller got from the title screen's first byte to its pause, the detection taken
    off the front."""
    caller.wait_for("Press (ENTER) to Continue")
    received = bytes(caller.received)
    seen = len(received)
    while True:  # until nothing more comes
        caller.pump(0.3)
        received = bytes(caller.received)
        if len(received) == seen:
            break
        seen = len(received)
    return DETECTION.sub(b"", received, count=1)


class Charset(DoorTest):
    def start(self, charset, setting=None, answers_ansi=True):
        folder = door_dir()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path)
        env = {"RACELOT_CHARSET": setting} if setting is not None else {}
        return self.track(Caller([str(config), "/FD"], cwd=folder, env=env, charset=charset,
                                 answers_ansi=answers_ansi))

    def test_a_utf8_terminal_gets_the_logo_and_the_menu_box_as_unicode(self):
        caller = self.start("utf8")
        caller.wait_for("Press (ENTER) to Continue")
        self.assertIsNotNone(caller.find(LOGO_TOP), caller.text())
        self.assertIsNotNone(caller.find(LOGO_BOTTOM), caller.text())
        self.assertEqual(caller.screen.position_requests, 2, "the ANSI request and the probe")
        self.assertNotIn("é", caller.text(), "the probe is wiped")
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)  # the double-line box, cell by cell
        caller.type("Q")
        caller.wait_for("Thank you for using RACELOT")
        self.assertEqual(caller.wait_exit(), 0)
        self.assertFalse(caller.unreadable)
        text = bytes(caller.received).decode("utf-8")  # strict: only valid UTF-8
        self.assertIn(LOGO_TOP, text)

    def test_a_cp437_terminal_gets_the_title_byte_for_byte_as_before(self):
        golden = GOLDEN_TITLE.read_bytes()
        for setting in (None, "cp437"):
            with self.subTest(setting=setting):
                caller = self.start("cp437", setting)
                self.assertEqual(title_bytes(caller), golden)
                self.assertIsNotNone(caller.find(LOGO_TOP), caller.text())
                self.assertNotIn("├⌐", caller.text(), "the probe is wiped")
                requests = 2 if setting is None else 1
                self.assertEqual(caller.screen.position_requests, requests)
                caller.close()

    def test_a_slow_line_shows_nothing_of_the_probe_while_its_answer_is_on_the_way(self):
        folder = door_dir()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path)
        caller = self.track(WatchedCaller([str(config), "/FD"], cwd=folder, answer_delay=0.2))
        caller.wait_for("Press (ENTER) to Continue")
        self.assertEqual(caller.screen.position_requests, 2)
        self.assertTrue(caller.hidden, "the probe stood on the screen while the answer came")
        self.assertEqual(caller.shown, set(), "cells that showed before the title")
        flows.through_title(self, caller)

    def test_the_setting_forces_the_set_whatever_the_terminal(self):
        for setting, terminal, glyph in (("cp437", "utf8", b"\xdb\xdb\xdb\xdb\xdb"),
                                         ("UTF8", "cp437", LOGO_TOP.encode("utf-8"))):
            with self.subTest(setting=setting):
                caller = self.start(terminal, setting)
                received = title_bytes(caller)
                self.assertEqual(caller.screen.position_requests, 1, "no probe")
                self.assertIn(glyph, received)
                if setting == "UTF8":
                    # The same title, each glyph byte spelled in UTF-8.
                    self.assertEqual(received.decode("utf-8"),
                                     GOLDEN_TITLE.read_bytes().decode("cp437").replace(
                                         "\x7f", "⌂"))
                caller.close()

    def test_a_terminal_that_never_answers_is_turned_away_after_both_waits(self):
        caller = self.start("utf8", answers_ansi=False)
        started = time.monotonic()
        caller.wait_for("Returning you to the BBS", timeout=15.0)
        # Two waits of 2 seconds (36 ticks of the PC timer each) before the door gives up.
        self.assertGreaterEqual(time.monotonic() - started, 3.8)
        self.assertEqual(caller.screen.position_requests, 2)
        self.assertNotIn(b"\xc3\xa9", bytes(caller.received), "no probe without an answer")
        self.assertEqual(caller.wait_exit(15.0), 0)


class Utf8TmuxWalkThrough(walkthrough.SocatWalkThrough):
    """The guide's walk-through with its own telnet command, in a tmux pane of a UTF-8 locale:
    tmux answers the position requests itself, and the pane shows the box glyphs."""

    # The parent's own case runs in its own script.
    test_a_telnet_caller_plays_to_the_main_menu_and_quits = None

    def test_the_walk_through_in_a_utf8_tmux_pane_shows_the_box_glyphs(self):
        if shutil.which("telnet") is None:
            self.fail("telnet(1) is needed (apt-get install inetutils-telnet)")
        setup = subprocess.run(["sh", "-e", "-c", self.ours(walkthrough.guide_block("setup"))],
                               env=self.env, cwd=self.home, capture_output=True, text=True)
        self.assertEqual(setup.returncode, 0, setup.stdout + setup.stderr)
        self.server = subprocess.Popen(
            ["sh", "-e", "-c", self.ours(walkthrough.guide_block("serve"))], env=self.env,
            cwd=self.home, start_new_session=True)
        call = self.ours(walkthrough.guide_block("call"))
        pane = TmuxPane(call, self.env)
        self.addCleanup(pane.close)
        pane.wait_for("Press (ENTER) to Continue")
        screen = pane.text()
        self.assertIn(LOGO_TOP, screen)
        self.assertIn(LOGO_BOTTOM, screen)
        self.assertIn("▀▀▀▀▀▀▀▀", screen)
        pane.keys("Enter")
        pane.wait_for("Good news! Today was payday.")
        pane.wait_for("Press (ENTER) to Continue")
        pane.keys("Enter")
        pane.wait_for("Enter Your Command?")
        rows = pane.screen()
        self.assertEqual(rows[8][24], "╔", pane.text())
        self.assertEqual(rows[17][52], "╝", pane.text())
        pane.keys("Q")
        pane.wait_for("Thank you for using RACELOT")


class TmuxPane(harness.SysopPane):
    """A UTF-8 terminal of 80 x 25: a tmux pane of a UTF-8 locale on a server of its own, running
    `command`."""

    def __init__(self, command, env):
        self.socket_path = harness.tmux_socket()
        self.folder = Path(tempfile.mkdtemp(prefix="racelot-utf8-pane-"))
        self.env = dict(env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        conf = self.folder / "tmux.conf"
        conf.write_text("set -g status off\nset -g remain-on-exit on\n")
        self._tmux("-u", "-f", str(conf), "new-session", "-d", "-x", "80", "-y", "25", "sh", "-c",
                   command)

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket_path] + list(args), check=check,
                              capture_output=True, text=True, env=self.env)

    def wait_for(self, needle):
        self.wait_until(lambda: needle in self.text(), repr(needle))

    def close(self):
        super().close()
        shutil.rmtree(self.folder, ignore_errors=True)


if __name__ == "__main__":
    harness.main()
