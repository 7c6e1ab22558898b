"""The sysop's side: the door runs in a tmux pane as its own terminal (the sysop's local screen)
while the caller is on a serial line (a pseudo-terminal pair named by RACELOT_COM1). The status
line shows the caller and the minutes; Up gives the caller 5 more minutes, seen on the status line
and in the written-back drop file; F9 blanks the local screen; F8 ends the session with the
closing messages."""

import shutil
import unittest

import harness
import dropfiles
import flows
from harness import (DoorTest, SerialCaller, SysopPane, door_dir, now_minute, write_config,
                     write_lf)


@unittest.skipIf(shutil.which("tmux") is None, "tmux is not installed")
class SysopInTmux(DoorTest):
    def test_status_line_time_keys_display_and_end_key(self):
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, logon)
        config = write_config(folder, fixture.drop_path)
        caller = self.track(SerialCaller())
        first = now_minute()
        sysop = self.track(SysopPane([str(config)], cwd=folder,
                                     env={"RACELOT_COM1": caller.device}))
        flows.through_title(self, caller, timeout=20.0)
        caller.release_slave()
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)

        # The sysop sees the caller's screen (rows 1 to 23) and the status line below it.
        sysop.wait_until(lambda: "Enter Your Command?" in sysop.row(20), "the menu on the pane")
        row24, row25 = sysop.row(24), sysop.row(25)
        self.assertEqual(row24[:2], "1 ")
        # E: the caller's connection is error-corrected (DOOR.SYS line 38).
        self.assertEqual(row24[2:21], "(38400E) JOHN SMITH", row24)
        self.assertIn("RACELOT 1.0", row24)
        self.assertEqual(row24[74:79], dropfiles.hhmm(logon))
        self.assertEqual(row25[59:68], "HOME=Help")
        left = int(row25[70:73])
        self.assertIn(left, dropfiles.Window(first, now_minute()).minutes_left(59))

        # The caller's own arrow keys are only characters: they give no time.
        caller.type("I")
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\x1b[A\x1b[A\x1bOA")
        caller.pump(0.7)
        self.assertIn(int(sysop.row(25)[70:73]), (left, left - 1))
        caller.type("\r")
        flows.at_main_menu(self, caller)

        sysop.keys("Up")
        sysop.wait_until(lambda: int(sysop.row(25)[70:73]) >= left + 4,
                         "5 more minutes on the status line")
        self.assertIn(int(sysop.row(25)[70:73]), (left + 5, left + 4))
        # Nothing of the status line reaches the caller.
        self.assertNotIn("HOME=Help", caller.text())

        # Home: the legend of the sysop keys in place of the status line, the toggles' marks
        # as DOOR.SYS gave them (printer N, page bell Y, caller alarm Y); Home again: back.
        sysop.keys("Home")
        sysop.wait_until(lambda: "= Add Time" in sysop.row(24), "the help page")
        legend = sysop.row(25)
        self.assertEqual(legend[:79], "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[Y]  F8=Dump  "
                                      "F9=Display  F10=Chat")
        sysop.keys("Home")
        sysop.wait_until(lambda: "HOME=Help" in sysop.row(25), "the status line again")

        sysop.keys("F9")
        sysop.wait_until(lambda: sysop.text().strip() == "", "a blank local screen")
        caller.type("I")
        caller.wait_for("How To Play!")
        sysop.wait_until(lambda: sysop.text().strip() == "", "the local screen staying blank")
        caller.wait_for("Press (ENTER) to Continue")

        sysop.keys("F8")
        self.assertEqual(sysop.exit_code(pump=caller.pump), 0)
        harness.check_visit_logged(self, folder, caller="JOHN SMITH", link="serial", end="sysop",
                                   races="0")
        caller.pump(0.3)
        text = caller.plain_received()
        self.assertIn("Thank you for using RACELOT", text)
        self.assertIn("Please wait while Test BBS reloads.", text)
        window = dropfiles.Window(first, now_minute())
        fixture.text_changes["door.sys"][19] = lambda w: {
            str(v) for v in w.minutes_left(59 + 5)}
        # F9 turned the local display off; the drop file hands that back to the BBS.
        fixture.text_changes["door.sys"][6] = lambda w: {"N"}
        dropfiles.check_write_back(self, fixture, folder, window)

    def test_down_key_can_use_up_the_callers_time(self):
        folder = door_dir()
        lines = dropfiles.door_sys_lines((now_minute() - 10) % 1440)
        lines[17], lines[18] = "360", "6"
        write_lf(folder / "door.sys", lines)
        config = write_config(folder, folder / "door.sys")
        caller = self.track(SerialCaller())
        sysop = self.track(SysopPane([str(config)], cwd=folder,
                                     env={"RACELOT_COM1": caller.device}))
        flows.through_title(self, caller, timeout=20.0)
        caller.release_slave()
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        sysop.wait_until(lambda: "HOME=Help" in sysop.row(25), "the status line")
        sysop.keys("Down")
        caller.wait_for("Sorry, but your time has expired!")
        self.assertEqual(sysop.exit_code(pump=caller.pump), 0)
        self.assertIn(harness.text_lines(folder / "door.sys")[18], ("0", "1"))


    def test_chat_and_shell(self):
        folder = door_dir()
        fixture = dropfiles.prepare(dropfiles.door_sys, folder, (now_minute() - 10) % 1440)
        config = write_config(folder, fixture.drop_path)
        shell = folder / "shell.sh"
        shell.write_text("#!/bin/sh\necho ran > shell-ran\n")
        shell.chmod(0o755)
        caller = self.track(SerialCaller())
        sysop = self.track(SysopPane([str(config)], cwd=folder, env={
            "RACELOT_COM1": caller.device, "RACELOT_SYSOP_SHELL": "1", "SHELL": str(shell)}))
        flows.through_title(self, caller, timeout=20.0)
        caller.release_slave()
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        sysop.wait_until(lambda: "HOME=Help" in sysop.row(25), "the status line")

        # F10: both sides type into one line; the caller's ESC does not end the chat.
        sysop.keys("F10")
        caller.wait_for("Sysop CHAT active at ")
        self.assertEqual(caller.find("Sysop CHAT active at "), (1, 1))
        sysop.keys("-l", "Hello caller")
        sysop.keys("Enter")
        caller.wait_for("Hello caller")
        self.assertEqual(caller.find("Hello caller")[0], 3)
        # The sysop's Enter first: a caller's key that arrives in the same pass as a sysop's key
        # is lost.
        caller.wait_until(lambda: caller.screen.cursor.y == 3, "the sysop's Enter")
        caller.type("Hi sysop\r")
        sysop.wait_until(lambda: "Hi sysop" in sysop.text(), "the caller's line on the pane")
        caller.type("\x1b")
        caller.pump(0.5)
        self.assertNotIn("Sysop CHAT ended", caller.text())
        sysop.keys("Escape")
        caller.wait_for("Sysop CHAT ended at ")
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        # Both screens are as before the chat, and the menu still takes its key.
        flows.at_main_menu(self, caller)
        sysop.wait_until(lambda: "Enter Your Command?" in sysop.row(20), "the menu redrawn")

        # F5: the sysop's shell runs, the caller is told, and gets the menu back.
        sysop.keys("F5")
        caller.wait_for("I'm back. Thanks for waiting!")
        self.assertIn("Sysop has exited to DOS ...", caller.plain_received())
        self.assertTrue((folder / "shell-ran").exists())
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        caller.type("I")
        caller.wait_for("How To Play!")
        caller.wait_for("Press (ENTER) to Continue")
        caller.type("\r")
        flows.at_main_menu(self, caller)
        flows.quit_to_bbs(self, caller, sysop=sysop)

    def test_sysop_keys_reach_the_pcboard_files(self):
        # The sysop's changes go back to the BBS: a level up (Right), the next-caller mark
        # (Alt-N), the printer toggle (F3), on top of the minutes.
        folder = door_dir()
        logon = (now_minute() - 10) % 1440
        fixture = dropfiles.prepare(dropfiles.pcboard_sys, folder, logon)
        config = write_config(folder, fixture.drop_path)
        caller = self.track(SerialCaller())
        sysop = self.track(SysopPane([str(config)], cwd=folder,
                                     env={"RACELOT_COM1": caller.device}))
        first = now_minute()
        flows.through_title(self, caller, timeout=20.0)
        caller.release_slave()
        flows.through_payday(self, caller)
        flows.at_main_menu(self, caller)
        sysop.wait_until(lambda: "Sec(0)=50" in sysop.row(25), "the status line")
        sysop.keys("Right")
        sysop.wait_until(lambda: "Sec(0)=51" in sysop.row(25), "the level raised")
        sysop.keys("M-n")
        sysop.wait_until(lambda: sysop.row(24)[73] == "N", "the next-caller mark")
        sysop.keys("F3")
        sysop.wait_until(lambda: "F3=Print[Y]" in sysop.row(25), "the printer mark")
        flows.quit_to_bbs(self, caller, sysop=sysop)
        window = dropfiles.Window(first, now_minute())
        changes = fixture.byte_changes["pcboard.sys"]
        changes[(2, 2)] = lambda w: {b"-1"}
        changes[(8, 1)] = lambda w: {b"N"}
        # The caller's user-file record is record 2: its level byte.
        fixture.byte_changes["users"] = {(400 + 107, 1): lambda w: {bytes([51])}}
        dropfiles.check_write_back(self, fixture, folder, window)

    def play_locally_and_quit(self, args=("LOCAL",)):
        """A local game ("LOCAL"): the sysop is the caller on the pane. Returns the pane and the
        door folder after the door ended."""
        folder = door_dir()
        sysop = self.track(SysopPane(list(args), cwd=folder))
        sysop.wait_until(lambda: "Press (ENTER) to Continue" in sysop.row(23), "the title")
        self.assertEqual(sysop.row(13).strip(), "RACELOT Version 1.0")
        self.assertEqual(sysop.row(24)[:16], "1 (LOCAL) SysOp ")
        self.assertEqual(sysop.row(25)[70:73], "999")
        sysop.keys("Enter")
        sysop.wait_until(lambda: "Good news! Today was payday." in sysop.row(9), "payday")
        sysop.keys("Enter")
        sysop.wait_until(lambda: flows.MENU_PROMPT.strip() in sysop.row(20), "the main menu")
        self.assertEqual(sysop.row(20)[29:48], flows.MENU_PROMPT.strip())
        self.assertEqual(sysop.row(9)[24], "╔")
        self.assertEqual(sysop.row(18)[52], "╝")
        self.assertEqual(sysop.row(11)[31:43], "Play RACELOT")
        sysop.keys("q")
        self.assertEqual(sysop.exit_code(), 0)
        return sysop, folder

    def test_local_game(self):
        _, folder = self.play_locally_and_quit()
        ledger = (folder / "RACELOT.USR").read_bytes()
        self.assertEqual(ledger[:30], b"SYSOP".ljust(30))
        self.assertIn(b" 1000 ,Sysop", (folder / "RACELOT.BUL").read_bytes())
        self.assertFalse((folder / "KELVOR.ERR").exists())

    def test_local_wins_over_fd(self):
        # "LOCAL /FD" is the same local game on the terminal, not a blank screen.
        _, folder = self.play_locally_and_quit(("LOCAL", "/FD"))
        self.assertEqual((folder / "RACELOT.USR").read_bytes()[:30], b"SYSOP".ljust(30))

    def test_local_quit_leaves_the_message_on_the_sysops_terminal(self):
        sysop, _ = self.play_locally_and_quit()
        self.assertIn("Returning you to DOS", sysop.text())


if __name__ == "__main__":
    harness.main()
