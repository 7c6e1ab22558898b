"""The sysop's kit as installed binaries: racelot-stable and racelot-admin on real door folders,
every tool's --help, -h and --version, and the install and uninstall rules."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness

SOURCE_DIR = Path(os.environ.get("RACELOT_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BINARY = Path(os.environ.get("RACELOT_BIN", SOURCE_DIR / "build" / "racelot"))
BUILD_DIR = BINARY.parent

INSTALLED = [
    "bin/racelot", "bin/racelot-stable", "bin/racelot-admin", "bin/racelot-league",
    "share/racelot/RACELOT.DAT", "share/racelot/stable.txt", "share/racelot/racelot.cfg.sample",
    "share/man/man1/racelot.1", "share/man/man1/racelot-sysop.1",
    "share/man/man1/racelot-stable.1", "share/man/man1/racelot-admin.1",
    "share/man/man1/racelot-league.1",
    "share/doc/racelot/SYSOP.md",
]
TOOLS = ["racelot", "racelot-sysop", "racelot-stable", "racelot-admin", "racelot-league"]


def temp_folder(case):
    """A fresh folder that goes when the case ends."""
    folder = Path(tempfile.mkdtemp(prefix="racelot-tools-"))
    case.addCleanup(shutil.rmtree, folder, True)
    return folder


def run(*args, cwd=None):
    return subprocess.run([str(a) for a in args], cwd=cwd, capture_output=True, text=True,
                          timeout=60)


class StableTool(unittest.TestCase):
    def setUp(self):
        self.dir = temp_folder(self)
        self.tool = BUILD_DIR / "racelot-stable"

    def test_the_delivered_stable_is_written_byte_for_byte_and_checks_sound(self):
        made = run(self.tool, "-d", self.dir, "create", SOURCE_DIR / "data" / "stable.txt")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual((self.dir / "RACELOT.DAT").read_bytes(),
                         (SOURCE_DIR / "data" / "RACELOT.DAT").read_bytes())
        checked = run(self.tool, "check", cwd=self.dir)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        listed = run(self.tool, "list", cwd=self.dir)
        self.assertIn("Copper Kettle", listed.stdout)
        self.assertRegex(listed.stdout, r"\n(\d+) horses, \1 different names\n")

    def test_bad_input_is_named_by_line_and_nothing_is_written(self):
        source = self.dir / "bad.txt"
        source.write_text("# horses\nCopper Kettle | A | B\nThis Name Is Far Too Long | | | 1\n")
        made = run(self.tool, "-d", self.dir, "create", source)
        self.assertEqual(made.returncode, 1)
        self.assertIn("bad.txt:2: expected 4 fields", made.stderr)
        self.assertIn("bad.txt:3: the name 'This Name Is Far Too Long' is 25 characters long",
                      made.stderr)
        self.assertFalse((self.dir / "RACELOT.DAT").exists())

        (self.dir / "RACELOT.DAT").write_bytes(b"x" * 60)
        checked = run(self.tool, "-d", self.dir, "check")
        self.assertEqual(checked.returncode, 1)
        self.assertIn("5 stray bytes after record 1", checked.stdout)
        self.assertEqual(run(self.tool, "canter").returncode, 2)


class AdminTool(unittest.TestCase):
    def test_a_door_folder_without_players_and_a_usage_error(self):
        folder = temp_folder(self)
        tool = BUILD_DIR / "racelot-admin"
        listed = run(tool, "-d", folder, "players")
        self.assertEqual(listed.returncode, 1)
        self.assertIn(f"no player file {folder}/RACELOT.USR: ", listed.stderr)
        built = run(tool, "-d", folder, "rebuild-bulletins")
        self.assertEqual(built.returncode, 0, built.stderr)
        self.assertIn("NO NAME", (Path(folder) / "RACELOT.BLT").read_text(encoding="cp437"))
        wrong = run(tool, "reset-day", "tomorrow")
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("usage: racelot-admin", wrong.stderr)


class InformationalArguments(unittest.TestCase):
    def test_every_tool_helps_and_tells_its_version_touching_no_file(self):
        folder = temp_folder(self)
        for tool in TOOLS:
            with self.subTest(tool=tool):
                for words in (["--help"], ["-h"]):
                    helped = run(BUILD_DIR / tool, *words, cwd=folder)
                    self.assertEqual((helped.returncode, helped.stderr), (0, ""))
                    self.assertTrue(helped.stdout.startswith(f"usage: {tool} "), helped.stdout)
                versioned = run(BUILD_DIR / tool, "--version", cwd=folder)
                self.assertEqual((versioned.returncode, versioned.stdout), (0, f"{tool} 1.0\n"))
        # The tools' options also after the command word.
        for tool in ("racelot-stable", "racelot-admin"):
            self.assertEqual(run(BUILD_DIR / tool, "list", "--version").stdout, f"{tool} 1.0\n")
        self.assertEqual(list(folder.iterdir()), [])

    def test_usage_errors_name_the_problem(self):
        wrong = run(BUILD_DIR / "racelot-sysop")
        self.assertEqual(wrong.returncode, 2)
        self.assertTrue(wrong.stderr.startswith("usage: racelot-sysop"), wrong.stderr)
        wrong = run(BUILD_DIR / "racelot-sysop", "--node")
        self.assertEqual(wrong.returncode, 2)
        self.assertTrue(wrong.stderr.startswith("racelot-sysop: unknown option --node"))
        wrong = run(BUILD_DIR / "racelot-stable", "-d", "/nonexistent/door", "list")
        self.assertEqual(wrong.returncode, 1)
        self.assertIn("/nonexistent/door is not a folder", wrong.stderr)

    def test_every_manual_page_names_its_tool(self):
        for tool in TOOLS:
            with self.subTest(tool=tool):
                page = (SOURCE_DIR / "docs" / f"{tool}.1").read_text()
                name = page.split(".SH NAME\n", 1)[1].split("\n", 1)[0]
                self.assertTrue(name.startswith(f"{tool} \\- "), name)


class InstallAndUninstall(unittest.TestCase):
    def test_uninstall_removes_what_install_put_and_nothing_else(self):
        prefix = temp_folder(self)
        expected = INSTALLED + (["bin/racelot-sysop"] if (BUILD_DIR / "racelot-sysop").exists()
                                else [])
        installed = run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        for name in expected:
            self.assertTrue((prefix / name).is_file(), name)
        self.assertTrue(os.access(prefix / "bin" / "racelot-stable", os.X_OK))
        (prefix / "bin" / "someone-else").write_text("not ours")

        removed = run("cmake", f"-DPREFIX={prefix}", "-P", SOURCE_DIR / "cmake" / "uninstall.cmake")
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        for name in expected:
            self.assertFalse((prefix / name).exists(), name)
        self.assertFalse((prefix / "share" / "racelot").exists())
        self.assertTrue((prefix / "bin" / "someone-else").exists())


if __name__ == "__main__":
    harness.main()
