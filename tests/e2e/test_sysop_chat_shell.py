"""The sysop's chat (F10) and shell (F5) in a local game, the door running in tmux as its own
terminal: the shell runs a real command and the door comes back to where it was."""

import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402


class LocalGameInTmux:
    def __init__(self, folder, env):
        self.socket = harness.tmux_socket()
        self.session = "racelot-sysop"
        command = " ".join(f"{k}={v}" for k, v in env.items()) + f" {harness.BINARY} LOCAL"
        self.tmux("new-session", "-d", "-s", self.session, "-x", "80", "-y", "25",
                  "-c", str(folder), command)

    def tmux(self, *args, check=True):
        """A call to this game's own tmux server."""
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args),
                              check=check, capture_output=True, text=True)

    def screen(self):
        return self.tmux("capture-pane", "-t", self.session, "-p", check=False).stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", self.session, *keys)

    def wait_for(self, needle, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.screen():
                return
            time.sleep(0.1)
        raise AssertionError(f"{needle!r} never appeared:\n{self.screen()}")

    def close(self):
        self.tmux("kill-server", check=False)

    def to_main_menu(self):
        self.wait_for("Press (ENTER) to Continue")
        self.keys("Enter")
        self.wait_for("payday")
        self.keys("Enter")
        self.wait_for("Enter Your Command?")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopChatAndShell(unittest.TestCase):
    def setUp(self):
        self.folder = harness.door_dir()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, **env):
        env.setdefault("TERM", "screen")
        game = LocalGameInTmux(self.folder, env)
        self.addCleanup(game.close)
        game.to_main_menu()
        return game

    def test_shell_runs_a_real_command_and_the_screen_comes_back(self):
        game = self.start(RACELOT_SYSOP_SHELL="1", SHELL="/bin/sh")
        game.keys("F5")
        time.sleep(1)
        game.keys("touch shell-was-here; exit", "Enter")
        game.wait_for("I'm back. Thanks for waiting!")
        self.assertTrue((self.folder / "shell-was-here").exists())
        game.keys("Enter")
        game.wait_for("Enter Your Command?")

    def test_shell_is_refused_without_the_setting(self):
        game = self.start(SHELL="/bin/sh")
        game.keys("F5")
        time.sleep(1)
        game.keys("touch shell-was-here", "Enter")
        time.sleep(1)
        self.assertFalse((self.folder / "shell-was-here").exists())
        self.assertIn("Main Menu", game.screen())

    def test_chat_shows_both_lines_and_escape_ends_it(self):
        game = self.start()
        game.keys("F10")
        game.wait_for("Sysop CHAT active at")
        game.keys("-l", "hello caller")
        game.keys("Enter")
        game.wait_for("hello caller")
        game.keys("Escape")
        game.wait_for("Sysop CHAT ended at")
        game.keys("Enter")
        game.wait_for("Main Menu")


if __name__ == "__main__":
    harness.main()
