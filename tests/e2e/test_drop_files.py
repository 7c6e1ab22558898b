"""Every drop-file kind end to end: the BBS's files as BBS programs write them, the door started
with "/FD" on a pseudo-terminal; the caller reaches the main menu, views the scores (their own name
proper-cased), quits, and the drop file comes back with only the expected changes."""

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config


class DropFileKinds(DoorTest):
    def test_each_kind_reaches_the_menu_and_is_written_back(self):
        for builder in dropfiles.KINDS:
            with self.subTest(kind=builder.__name__):
                self.run_kind(builder)

    def test_local_ports_and_rates_of_stdio_doors_and_dos_line_ends(self):
        for what, builder in dropfiles.VARIANTS:
            with self.subTest(file=what):
                self.run_kind(builder)

    def test_a_door_sys_cut_short_by_a_ctrl_z_gets_back_what_follows_the_cut(self):
        # A DOS end-of-file byte inside line 23: the door reads up to it, and the BBS's bytes from
        # there on come back as they stood (LF ends and all) rather than as blanks and zeros.
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        lines = dropfiles.door_sys_lines(logon)
        self.assertEqual(lines[22], "ABCDEFG")
        after_cut = "\x1aDEFG\n" + "".join(line + "\n" for line in lines[23:])
        path = folder / "door.sys"
        path.write_bytes(("".join(line + "\n" for line in lines[:22]) + "ABC" + after_cut)
                         .encode("cp437"))
        window = self.visit(folder, path)
        head, cut, rest = path.read_bytes().partition(b"\x1a")
        self.assertEqual(cut + rest, after_cut.encode("cp437"))
        written = head.decode("cp437").split("\r\n")
        self.assertEqual(written[22:], ["ABC"], "line 23 up to the Ctrl-Z, without its line end")
        for number, (was, now) in enumerate(zip(lines, written[:22]), start=1):
            if number == 17:
                self.assertEqual(now, "12-19-26")
            elif number == 19:
                self.assertIn(now, dropfiles.minutes_texts(dropfiles.MINUTES_LEFT)(window))
            else:
                self.assertEqual(now, was, f"line {number}")

    def run_kind(self, builder):
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        fixture = dropfiles.prepare(builder, folder, logon)
        window = self.visit(folder, fixture.drop_path, fixture.extra_config, fixture.score_name)
        dropfiles.check_write_back(self, fixture, folder, window)
        # The caller left by Quit: a new player's ledger entry is saved with the day's payday.
        ledger = (folder / "RACELOT.USR").read_bytes()
        self.assertEqual(len(ledger), 46)
        self.assertEqual(ledger[:30], b"JOHN SMITH".ljust(30))

    def visit(self, folder, drop_path, extra_config=(), score_name="John Smith"):
        """The caller reaches the main menu, views the scores and quits; the minutes it ran."""
        config = write_config(folder, drop_path, extra=extra_config)
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        flows.view_scores(self, caller, score_name, 1000)
        flows.quit_to_bbs(self, caller)
        return dropfiles.Window(first, now_minute())


if __name__ == "__main__":
    harness.main()
