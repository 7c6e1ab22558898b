"""A caller on a TCP socket (DOOR32.SYS) who floods the door with keys and never reads, so that
the door's output fills the connection: with 2 minutes left the door ends at the time limit; with
time to spare, the caller's FIN (a half-close: nothing more comes, the caller may still read)
ends it within seconds. Each time with exit code 0, the drop file as the BBS wrote it, and the
ledger kept as on a hang-up."""

import socket

import dropfiles
import flows
import harness
import stuck
from harness import DoorTest, door_dir, now_minute


class StuckSocketCaller(DoorTest):
    def start_at_menu(self, minutes_left):
        folder = door_dir()
        caller = self.track(stuck.SmallWindowCaller())
        fixture, config = stuck.door32_fixture(folder, caller, minutes_left)
        stuck.align_to_minute()
        first = now_minute()
        caller.start([str(config)], cwd=folder)
        flows.through_title(self, caller)
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        flood = stuck.socket_flood(caller)
        self.addCleanup(flood.stop)
        stuck.wait_for_blocked_output(self, caller)
        self.assertIsNone(caller.process.poll())
        return folder, fixture, first, caller, flood

    def check_files(self, folder, fixture, first):
        dropfiles.check_write_back(self, fixture, folder, dropfiles.Window(first, now_minute()))
        stuck.ledger_saved(self, folder)
        self.assertFalse((folder / "KELVOR.ERR").exists())

    def test_a_flood_that_never_reads_ends_at_the_time_limit(self):
        folder, fixture, first, caller, flood = self.start_at_menu(2)
        self.assertEqual(caller.wait_exit(stuck.seconds_to_next_minute() + 15), 0)
        flood.stop()
        self.assertEqual(caller.stderr, b"")
        self.check_files(folder, fixture, first)

    def test_a_fin_while_the_output_is_blocked_is_a_hang_up(self):
        folder, fixture, first, caller, flood = self.start_at_menu(60)
        flood.stop()
        caller.client.shutdown(socket.SHUT_WR)
        self.assertEqual(caller.wait_exit(10), 0)
        self.assertEqual(caller.stderr, b"")
        self.check_files(folder, fixture, first)


if __name__ == "__main__":
    harness.main()
