"""The caller's connection on standard input and output ("/FD"), as BBS programs on Linux run a
native door: a cooked pseudo-terminal whose other side a real terminal emulator reads.

- The emulator answers the ANSI request and sees the first screen; the door's terminal is raw, so
  the caller's keys are not echoed twice and Ctrl-C is only a character.
- The caller hanging up, SIGHUP and SIGTERM each end the door within 3 seconds with exit code 0,
  and the drop file is still written back.
"""

import os
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

DOOR_SYS = [
    "COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "JANE CALLER", "Springfield",
    "555-1234", "555-5678", "SECRET", "100", "5", "01-28-94", "3600", "60", "GR", "23", "N",
    "1,2,3", "1", "12-31-99", "1", "Z", "0", "0", "9999", "0", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
]


def start(cooked=True):
    folder = harness.door_dir()
    harness.write_lf(folder / "DOOR.SYS", DOOR_SYS)
    harness.write_lf(folder / "RACELOT.CFG", [str(folder / "DOOR.SYS"), "Test BBS", "John", "Sysop", "3"])
    # An old time stamp, so that the write-back shows.
    os.utime(folder / "DOOR.SYS", (946684800, 946684800))
    caller = harness.Caller(["RACELOT.CFG", "/FD"], cwd=folder, cooked=cooked)
    return folder, caller


def test_first_screen_on_a_cooked_terminal():
    folder, caller = start()
    try:
        caller.wait_for("Continue")
        assert caller.process.poll() is None
        before = len(caller.received)
        caller.type("x\x03")
        caller.pump(1.0)
        after = bytes(caller.received[before:])
        assert after.count(b"x") <= 1, f"the key came back twice: {after!r}"
        assert b"^C" not in after, "the terminal echoed Ctrl-C"
        assert caller.process.poll() is None, "Ctrl-C ended the door"
    finally:
        caller.close()


def test_every_kind_of_hang_up_ends_the_session():
    for way in ("caller hangs up", "SIGHUP", "SIGTERM"):
        folder, caller = start()
        try:
            caller.wait_for("Continue")
            started = time.monotonic()
            if way == "caller hangs up":
                caller.hang_up()
            else:
                os.kill(caller.process.pid, signal.SIGHUP if way == "SIGHUP" else signal.SIGTERM)
            code = caller.wait_exit(10)
            took = time.monotonic() - started
            assert code == 0, f"{way}: exit code {code}"
            assert took < 3.0, f"{way}: the door took {took:.1f} s to end"
            assert (folder / "DOOR.SYS").stat().st_mtime > 946684800, f"{way}: no write-back"
        finally:
            caller.close()


if __name__ == "__main__":
    harness.main()
