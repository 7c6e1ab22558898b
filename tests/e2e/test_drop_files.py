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

    def run_kind(self, builder):
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        fixture = dropfiles.prepare(builder, folder, logon)
        config = write_config(folder, fixture.drop_path, extra=fixture.extra_config)
        first = now_minute()
        caller = self.track(Caller([str(config), "/FD"], cwd=folder))
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        flows.view_scores(self, caller, fixture.score_name, 1000)
        flows.quit_to_bbs(self, caller)
        window = dropfiles.Window(first, now_minute())
        dropfiles.check_write_back(self, fixture, folder, window)
        # The caller left by Quit: a new player's ledger entry is saved with the day's payday.
        ledger = (folder / "RACELOT.USR").read_bytes()
        self.assertEqual(len(ledger), 46)
        self.assertEqual(ledger[:30], b"JOHN SMITH".ljust(30))


if __name__ == "__main__":
    harness.main()
