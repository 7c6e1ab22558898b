"""A door whose caller holds it (a Ctrl-S with no Ctrl-Q, the door stuck in a send) still owns
its node's sysop-console socket and takes no sysop from it, so that the socket's queue of waiting
clients fills up. The next door started on the same node number must not wait on that socket: it
starts without a console of its own (its session log says so), shows its title, and ends
normally when its caller hangs up; the stuck door ends too once its caller hangs up."""

import errno
import shutil
import socket
import tempfile
import time
from pathlib import Path

import flows
import harness
import stuck
from harness import Caller, DoorTest, door_dir


def fill_queue(test, path, timeout=harness.SCREEN_WAIT):
    """Connects to the socket until the queue of clients nobody takes is full; the connections."""
    held = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setblocking(False)
        try:
            client.connect(str(path))
        except BlockingIOError:
            client.close()
            return held
        except OSError as error:
            client.close()
            test.assertIn(error.errno, (errno.EAGAIN, errno.ECONNREFUSED, errno.ENOENT))
            time.sleep(0.1)
            continue
        held.append(client)
        time.sleep(0.05)
    test.fail("the stuck door kept taking sysop clients")


class StuckNode(DoorTest):
    def test_a_second_door_on_the_node_of_a_stuck_one_starts(self):
        parent = Path(tempfile.mkdtemp(prefix="racelot-stuck-", dir=harness.SOCKET_TMP))
        self.addCleanup(shutil.rmtree, parent, True)
        env = {"RACELOT_SYSOP_DIR": str(parent / "consoles")}
        node_socket = parent / "consoles" / "node3.sock"

        first_folder = door_dir()
        _, first_config = stuck.door_sys_fixture(first_folder, 60, node="3")
        first = self.track(Caller([str(first_config), "/FD"], cwd=first_folder, env=env))
        flows.through_title(self, first)
        flows.through_payday(self, first)
        flows.at_main_menu(self, first)
        self.assertTrue(node_socket.exists())
        first.type("\x13")
        first.type("I")
        held = fill_queue(self, node_socket)
        self.addCleanup(lambda: [client.close() for client in held])

        second_folder = door_dir()
        _, second_config = stuck.door_sys_fixture(second_folder, 60, node="3")
        second = self.track(Caller([str(second_config), "/FD"], cwd=second_folder, env=env))
        flows.through_title(self, second)
        self.assertIsNone(first.process.poll(), "the first door is still there, stuck")
        self.assertTrue(node_socket.exists(), "the stuck door's socket is left alone")
        second.hang_up()
        self.assertEqual(second.wait_exit(10), 0)
        log = (second_folder / "RACELOT.LOG").read_text()
        self.assertIn(f'note="no sysop console: a live session already offers {node_socket}"',
                      log)
        first.hang_up()
        self.assertEqual(first.wait_exit(10), 0)


if __name__ == "__main__":
    harness.main()
