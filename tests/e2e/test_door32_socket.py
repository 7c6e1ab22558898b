"""DOOR32.SYS with the caller's TCP socket: the door gets the BBS's connection as an inherited
descriptor named on line 2, a TELNET client on the far end (127.0.0.1) plays to the main menu and
quits. Negotiations in the middle of typed keys never reach the door's prompts, the door leaves the
connection open for the BBS, writes nothing to standard error, and DOOR32.SYS stays as written.
Bad values in the file end the door at once with an error-log line instead of a hang."""

import os
import struct
import subprocess
import tempfile

import harness
import dropfiles
import flows
from harness import (DO, IAC, OPT_NAWS, OPT_SGA, OPT_TTYPE, SB, SE, WILL, DoorTest, TelnetCaller,
                     door_dir, now_minute, write_config, write_lf)


class Door32Socket(DoorTest):
    def test_telnet_caller_plays_to_the_menu_and_quits(self):
        folder = door_dir()
        caller = self.track(TelnetCaller())
        fixture = dropfiles.prepare(lambda f, logon: dropfiles.door32_sys(
            f, logon, comm_type="2", handle=str(caller.fd)), folder, now_minute())
        config = write_config(folder, fixture.drop_path)
        # A TELNET client opens with its own negotiations.
        caller.send_raw(bytes([IAC, DO, OPT_SGA, IAC, WILL, OPT_TTYPE, IAC, WILL, OPT_NAWS]))
        bbs_side = os.dup(caller.fd)  # the BBS keeps its own end of the connection
        self.addCleanup(os.close, bbs_side)
        first = now_minute()
        caller.start([str(config)], cwd=folder)
        flows.through_title(self, caller)  # Enter goes as CR NUL
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        caller.pump(0.5)
        self.assertNotIn("Invalid selection", caller.plain_received(), "CR NUL read as two keys")
        self.assertTrue(caller.negotiations, "the door never answered the client's TELNET")

        # A window-size report and a negotiation right before the key: the key alone arrives.
        caller.send_raw(bytes([IAC, SB, OPT_NAWS, 0, 80, 0, 25, IAC, SE, IAC, WILL, OPT_SGA]))
        caller.type("I")
        caller.wait_for("How To Play!")
        self.assertNotIn("Invalid selection", caller.plain_received())
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        flows.quit_to_bbs(self, caller)
        self.assertEqual(caller.stderr, b"", "the door wrote to standard error")
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        # The connection is still up: the BBS carries on with its caller.
        caller.stop_reading()
        os.write(bbs_side, b"Welcome back to Test BBS")
        caller.client.settimeout(5.0)
        self.assertEqual(caller.client.recv(100), b"Welcome back to Test BBS")

    def test_closing_the_connection_ends_the_door(self):
        folder = door_dir()
        caller = self.track(TelnetCaller())
        fixture = dropfiles.prepare(lambda f, logon: dropfiles.door32_sys(
            f, logon, comm_type="2", handle=str(caller.fd)), folder, now_minute())
        config = write_config(folder, fixture.drop_path)
        caller.start([str(config)], cwd=folder)
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        caller.hang_up()
        self.assertEqual(caller.wait_exit(30), 0)
        self.assertEqual(caller.stderr, b"")
        self.assertEqual((folder / "RACELOT.USR").read_bytes(),
                         b"JOHN SMITH".ljust(30) + struct.pack("<i", 1000)
                         + dropfiles.today_mmddyyyy().encode() + struct.pack("<h", 0))
        self.assertFalse((folder / "KELVOR.ERR").exists())

    def test_bad_values_are_logged_not_hung_on(self):
        spare = tempfile.TemporaryFile()
        self.addCleanup(spare.close)
        cases = [
            # (what is wrong, line 2, line 9, descriptor to pass)
            ("handle is not open", "57", "59", None),
            ("handle is a plain file", str(spare.fileno()), "59", spare.fileno()),
            ("negative minutes left", None, "-5", "socket"),
        ]
        for what, handle, minutes, passed in cases:
            with self.subTest(what=what):
                folder = door_dir()
                caller = self.track(TelnetCaller())
                fds = (caller.fd,) if passed == "socket" else (passed,) if passed else ()
                path = folder / "door32.sys"
                write_lf(path, ["2", handle or str(caller.fd), "38400", "Mystic 1.12 A48", "42",
                                "john smith", "Johnny", "50", minutes, "1", "1"])
                config = write_config(folder, path)
                for fd in fds:
                    os.set_inheritable(fd, True)
                door = subprocess.run(
                    [harness.BINARY, str(config)], cwd=folder, env=harness.door_environment(),
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                    pass_fds=fds, timeout=15)
                self.assertEqual(door.returncode, 0)
                self.assertEqual(door.stderr, b"")
                log = harness.text_lines(folder / "KELVOR.ERR")
                self.assertEqual(len(log), 1)
                self.assertTrue(log[0].startswith("Kelvor: ERROR # "), log[0])
                self.assertEqual(path.read_bytes().count(b"\n"), 11, "DOOR32.SYS was rewritten")


if __name__ == "__main__":
    harness.main()
