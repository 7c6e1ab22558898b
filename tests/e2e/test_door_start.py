"""Door start-up and exit as a BBS on Linux runs the door: a configuration file that names the
drop file by a DOS drive letter, a DOOR.SYS written with LF line ends under a lower-case name,
the caller's connection on standard input and output ("/FD"). Also the ends at start-up, which the
caller on "/FD" is told of too: a missing drop file (error log) and a drop file of no known kind;
the session log has every visit."""

import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

DOOR_SYS = ["COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "Ada Lovelace", "Mudville",
            "555-1212", "555-1213", "SECRET", "110", "12", "01/27/94", "5400", "90", "GR", "23",
            "N", "1,2", "1", "12/31/99", "42", "Z", "3", "4", "0", "9999", "12/10/15"]


FORMATS = ("PCBOARD.SYS, USERS.SYS, DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, "
           "USERINFO.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS")


def start(directory, drop_file_line, options=("/FD",)):
    harness.write_lf(directory / "racelot.cfg",
                     [drop_file_line, "Mudville BBS", "Casey", "Jones", "3"])
    return harness.Caller(["racelot.cfg", *options], cwd=directory,
                          env={"RACELOT_DRIVE_C": str(directory)})


class DoorStartTest(unittest.TestCase):
    def door_dir(self):
        directory = harness.door_dir()
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        return directory

    def test_finds_the_lower_case_drop_file_and_writes_it_back_on_quit(self):
        directory = self.door_dir()
        (directory / "node1").mkdir()
        harness.write_lf(directory / "node1" / "door.sys", DOOR_SYS)
        caller = start(directory, "c:\\node1\\door.sys")
        try:
            deadline = time.monotonic() + 20
            while "Enter Your Command?" not in caller.text():
                self.assertLess(time.monotonic(), deadline, caller.text())
                if "Press (ENTER) to Continue" in caller.text():
                    caller.type("\r")
                caller.pump(0.5)
            caller.type("Q")
            caller.wait_for("Thank you for using RACELOT")
            self.assertEqual(caller.wait_exit(), 0)
        finally:
            caller.close()
        self.assertEqual(sorted(p.name for p in (directory / "node1").iterdir()), ["door.sys"])
        written = (directory / "node1" / "door.sys").read_bytes()
        self.assertTrue(written.endswith(b"\r\n"))
        lines = written.decode("cp437").split("\r\n")
        self.assertEqual(lines[9], "Ada Lovelace")
        self.assertIn(int(lines[18]), range(88, 91), "minutes left written back")
        self.assertFalse((directory / "KELVOR.ERR").exists())
        harness.check_visit_logged(self, directory, node="1", caller="Ada Lovelace",
                                   drop="DOOR.SYS c:\\node1\\door.sys", link="stdio",
                                   end="quit", minutes="0", races="0", cash="0->1000",
                                   code=None, cause=None)

    def test_one_configuration_file_for_every_node(self):
        # %NODE% is the node the BBS passes as /N<number>.
        directory = self.door_dir()
        (directory / "node3").mkdir()
        harness.write_lf(directory / "node3" / "door.sys", DOOR_SYS)
        caller = start(directory, "c:\\node%NODE%\\door.sys", ("/N3", "/FD"))
        try:
            caller.wait_for("Press (ENTER) to Continue")
            caller.hang_up()
            self.assertEqual(caller.wait_exit(), 0)
        finally:
            caller.close()
        harness.check_visit_logged(self, directory, drop="DOOR.SYS c:\\node3\\door.sys",
                                   end="carrier", opened=None)
        self.assertFalse((directory / "KELVOR.ERR").exists())

    def test_missing_drop_file_ends_in_the_error_log(self):
        directory = self.door_dir()
        caller = start(directory, "C:\\NODE1\\DOOR.SYS")
        try:
            self.assertEqual(caller.wait_exit(20), 0)
            caller.pump(0.2)
            # The caller's connection is there from the start (/FD): the caller is told too, and
            # reads the error's words before the line closes.
            self.assertEqual(
                bytes(caller.received).decode("cp437"),
                "\r\nError reading System File!!\r\n\r\nERROR! File not found (cannot open "
                f"{directory}/NODE1/DOOR.SYS: No such file or directory). The door has to stop; "
                "please tell the sysop.\r\n")
        finally:
            caller.close()
        log = (directory / "KELVOR.ERR").read_bytes().decode("cp437")
        self.assertRegex(log, r"^Kelvor: ERROR #  53  in Line 30  ON \d\d-\d\d-\d{4} AT "
                              r"\d\d:\d\d:\d\d\r\n$")
        # The session log names the file the door tried and the system's reason.
        harness.check_visit_logged(
            self, directory, drop="DOOR.SYS C:\\NODE1\\DOOR.SYS", end="error", code="53",
            line="30", cause=f"cannot open {directory}/NODE1/DOOR.SYS: No such file or directory",
            caller=None, races=None)

    def test_drop_file_of_no_known_kind_ends_without_an_error_log(self):
        directory = self.door_dir()
        caller = start(directory, "C:\\NODE1\\EXITINFO.BBS")
        try:
            self.assertEqual(caller.wait_exit(20), 0)
            caller.pump(0.2)
            self.assertIn("Configuration error!  You must specify the path to one of the "
                          "following:", caller.text())
        finally:
            caller.close()
        self.assertFalse((directory / "KELVOR.ERR").exists())
        harness.check_visit_logged(
            self, directory, drop="unknown C:\\NODE1\\EXITINFO.BBS", link="stdio", end="error",
            cause="configuration line 1 names no drop file the door knows (" + FORMATS
                  + "): C:\\NODE1\\EXITINFO.BBS",
            code=None)

    def test_configuration_mistakes_say_what_is_wrong(self):
        cases = [
            ("empty line 1", "",
             "configuration line 1 is empty: it must name the drop file (" + FORMATS + ")"),
            ("%NODE% without /N", "C:\\NODE%NODE%\\DOOR.SYS",
             "/N<number> is missing from the command line for %NODE% in configuration line 1"),
        ]
        for what, line1, cause in cases:
            with self.subTest(what):
                directory = self.door_dir()
                caller = start(directory, line1)
                try:
                    self.assertEqual(caller.wait_exit(20), 0)
                finally:
                    caller.close()
                visit = harness.check_visit_logged(self, directory, end="error")
                self.assertIn(cause, visit["cause"])

    def test_drop_file_paths_as_written_and_as_long_as_the_system_allows(self):
        # The session log names the path as configuration line 1 wrote it, and the file opened
        # when the file layer found it under another letter case.
        directory = self.door_dir()
        deep = directory
        while len(str(deep / "DOOR.SYS")) < 200:
            # Folders of up to 60 characters until the path is 200 long (or more, under a TMPDIR
            # that is longer by itself).
            deep = deep / ("d" * min(60, max(1, 200 - len(str(deep / "DOOR.SYS")) - 1)))
        deep = deep / "DOOR.SYS"
        mixed = directory / "Node2" / "DOOR.SYS"
        cases = [("a 200-character path", deep, str(deep), None),
                 ("another letter case", mixed, str(directory / "node2" / "Door.Sys"),
                  str(mixed))]
        for what, on_disk, line1, opened in cases:
            with self.subTest(what):
                for old in directory.glob("RACELOT.LOG*"):
                    old.unlink()
                on_disk.parent.mkdir(parents=True, exist_ok=True)
                harness.write_lf(on_disk, DOOR_SYS)
                caller = start(directory, line1)
                try:
                    caller.wait_for("Press (ENTER) to Continue")
                    caller.hang_up()
                    self.assertEqual(caller.wait_exit(), 0)
                finally:
                    caller.close()
                harness.check_visit_logged(self, directory, drop="DOOR.SYS " + line1,
                                           opened=opened, end="carrier", cause=None)
                self.assertFalse((directory / "KELVOR.ERR").exists())


if __name__ == "__main__":
    harness.main()
