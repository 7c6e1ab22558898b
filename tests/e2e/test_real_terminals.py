"""What real terminals send and real BBS programs write, end to end with the real binary: a bet
typed with Backspace as DEL, cursor keys inside the number and Enter as CR LF or CR NUL; drop
files padded with NULs, with CR CR LF line ends, and a USERS.SYS of a later version with only
its fixed record; and a BBS that starts the door on the caller's terminal without "/FD", where
the caller's arrow keys must stay the caller's."""

import struct
import time

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config


def nul_field(text, size):
    return text.encode("cp437").ljust(size, b"\0")[:size]


def pcboard_sys_nul_padded(folder, logon):
    """PCBOARD.SYS and the user record with their texts padded with NULs in place of blanks."""
    fixture = dropfiles.pcboard_sys(folder, logon)
    record = bytearray(dropfiles.pcboard_sys_record(logon))
    dropfiles.put(record, 25, nul_field("JOHN", 15))
    dropfiles.put(record, 84, nul_field("JOHN SMITH", 25))
    (folder / "pcboard.sys").write_bytes(bytes(record))
    users = bytearray((folder / "users").read_bytes())
    dropfiles.put(users, 400 + 25, nul_field("SPRINGFIELD, IL", 24))
    (folder / "users").write_bytes(bytes(users))
    return fixture


def door_sys_cr_cr_lf(folder, logon):
    """DOOR.SYS from a Windows program that wrote CR LF through a text-mode stream."""
    fixture = dropfiles.door_sys(folder, logon)
    lines = dropfiles.door_sys_lines(logon)
    fixture.drop_path.write_bytes(("\r\r\n".join(lines) + "\r\r\n").encode("cp437"))
    return fixture


def users_sys_fixed_record_only(folder, logon):
    """USERS.SYS as Synchronet writes it: version 1530, the 258-byte fixed record, no alias."""
    fixture = dropfiles.users_sys(folder, logon)
    record = bytearray(dropfiles.users_sys_record()[:258])
    dropfiles.put(record, 0, struct.pack("<h", 1530))
    (folder / "users.sys").write_bytes(bytes(record))
    return fixture


def door32_sys_enigma(folder, logon):
    """DOOR32.SYS as ENiGMA writes it for a door on a pseudo-terminal: comm type 2, handle -1,
    and no rate (the door then calls it TELNET)."""
    fixture = dropfiles.door32_sys(folder, logon, comm_type="2", handle="-1")
    lines = harness.text_lines(fixture.drop_path)
    lines[2] = "0"
    harness.write_lf(fixture.drop_path, lines)
    return fixture


BBS_FILES = [
    ("PCBOARD.SYS padded with NULs", pcboard_sys_nul_padded),
    ("DOOR.SYS with CR CR LF", door_sys_cr_cr_lf),
    ("USERS.SYS 1530 of 258 bytes", users_sys_fixed_record_only),
]


class RealTerminalsAndBbsFiles(DoorTest):
    def start(self, builder, args=("/FD",)):
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        fixture = dropfiles.prepare(builder, folder, logon)
        config = write_config(folder, fixture.drop_path, extra=fixture.extra_config)
        first = now_minute()
        caller = self.track(Caller([str(config), *args], cwd=folder))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        return folder, fixture, first, caller

    def test_drop_files_as_bbs_programs_write_them(self):
        for what, builder in BBS_FILES:
            with self.subTest(file=what):
                folder, fixture, first, caller = self.start(builder)
                # One player, proper-cased on the scores, with nothing of the padding.
                flows.view_scores(self, caller, "John Smith", 1000)
                flows.quit_to_bbs(self, caller)
                dropfiles.check_write_back(self, fixture, folder,
                                           dropfiles.Window(first, now_minute()))
                ledger = (folder / "RACELOT.USR").read_bytes()
                self.assertEqual(len(ledger), 46)
                self.assertEqual(ledger[:30], b"JOHN SMITH".ljust(30))
                for bulletin in list(folder.glob("*.BUL")) + list(folder.glob("*.ANS")):
                    self.assertNotIn(b"\0", bulletin.read_bytes(), bulletin.name)

    def test_a_bet_typed_as_terminals_send_it(self):
        _, _, _, caller = self.start(dropfiles.door_sys_com0)
        caller.type("P")
        card = flows.read_card(self, caller)
        # An arrow before the horse's number, Enter as CR LF.
        caller.type("\x1b[A1\r\n")
        caller.wait_for("Enter your Wager $<1 -")
        # "15", Backspace as DEL, "0", Left and (application mode) Right, Backspace as BS, "2",
        # Enter as CR NUL: a bet of $12.
        caller.type("15\x7f0\x1b[D\x1bOC\x082\r\0")
        caller.wait_for("The horses are at the post!")
        self.assertEqual(caller.at(4, 66, 3), " 12", caller.text())
        flows.bet_and_watch(self, caller, card, 1, 12, typed=True)

    def test_the_race_pauses_on_todays_links_as_it_does_locally(self):
        # The start's 2 seconds, then one second after every third step: a race of 24 steps or
        # more takes 10 seconds at the least. Without the pauses an unpaced link shows the
        # steps in well under one.
        for what, builder in [("LOCAL", dropfiles.door_sys_com0), ("38400", dropfiles.door_sys),
                              ("TELNET", door32_sys_enigma)]:
            with self.subTest(rate=what):
                _, _, _, caller = self.start(builder)
                caller.type("P")
                caller.wait_for(flows.HORSE_PROMPT)
                caller.type("1\r")
                caller.wait_for("Enter your Wager $<1 -")
                caller.type("10\r")
                caller.wait_for("The horses are at the post!")
                start = time.monotonic()
                caller.wait_until(lambda: flows.PLAY_AGAIN in caller.row(19),
                                  "the play-again question", 60.0)
                self.assertGreaterEqual(time.monotonic() - start, 6.0)
                caller.hang_up()
                caller.wait_exit(15.0)

    def test_without_fd_the_callers_arrow_keys_are_only_keys(self):
        # The drop file says COM0: and the sysop left /FD off: the door's terminal is still the
        # caller's, so Up and Right are no sysop keys (5 more minutes, a higher level).
        folder, fixture, first, caller = self.start(dropfiles.door_sys_com0, args=())
        caller.type("\x1b[A\x1b[C\x1bOA\x1b[C")
        caller.pump(0.7)
        self.assertIn(flows.MENU_PROMPT, caller.row(20))
        caller.type("I")
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        self.assertNotIn("HOME=Help", caller.text())
        flows.quit_to_bbs(self, caller)
        # The level (line 15) and the minutes (line 19) go back as they were read.
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))


if __name__ == "__main__":
    harness.main()
