"""The caller's end of a door on a pseudo-terminal, for the benchmarks that run the real racelot
binary: the master side, read into an 80 by 25 pyte screen that answers the door's
cursor-position request at once, as a BBS caller's terminal does.
"""

import os
import pty
import tty

import pyte


class PtyCaller:
    """The caller's screen and line; `slave` is the door's side until the door is spawned on it."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.screen = pyte.Screen(80, 25)
        self.screen.write_process_input = lambda data: os.write(self.master,
                                                                data.encode("ascii"))
        self.stream = pyte.Stream(self.screen)
        self.pid = None

    def spawned(self, pid):
        """The door runs on the slave side now: only the door keeps it open."""
        self.pid = pid
        os.close(self.slave)

    def text(self):
        return "\n".join(self.screen.display)

    def type(self, text):
        os.write(self.master, text.encode("cp437"))

    def reaped(self):
        """True once the door's exit has been collected."""
        return False

    def close(self):
        """Ends the door's session unless it has been reaped already, and closes the line."""
        if self.pid is not None and not self.reaped():
            try:
                os.killpg(self.pid, 9)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.master)
