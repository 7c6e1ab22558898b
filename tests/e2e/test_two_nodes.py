"""Two nodes run the door at once in one directory, from one configuration file whose drop-file
path names the node (%PCBNODE%): two callers race and quit at the same time. Both ledger
entries, both scoreboard entries and every stable record come through whole."""

import struct

import harness
import dropfiles
import flows
from harness import Caller, DoorTest, door_dir, now_minute, write_config, write_lf


class TwoNodes(DoorTest):
    def test_two_callers_at_once_share_the_files(self):
        folder = door_dir()
        # One configuration for every node: the BBS names the node in the environment.
        config = write_config(folder, f"{folder}/node%PCBNODE%/door.sys")
        callers = []
        for node, name in ((1, "JOHN SMITH"), (2, "MARY JONES")):
            node_dir = folder / f"node{node}"
            node_dir.mkdir()
            lines = dropfiles.door_sys_lines((now_minute() - 10) % 1440)
            lines[3] = str(node)
            lines[9] = name
            write_lf(node_dir / "door.sys", lines)
            callers.append((name, self.track(Caller([str(config), "/FD"], cwd=folder,
                                                    env={"PCBNODE": str(node)}))))
        for _, caller in callers:
            flows.through_title(self, caller)
            flows.through_payday(self, caller)
            flows.at_main_menu(self, caller)
        # Both race at once.
        cards = {}
        for name, caller in callers:
            caller.type("P")
        for name, caller in callers:
            cards[name] = flows.read_card(self, caller)
            caller.type("1\r")
            caller.wait_for("Enter your Wager $<1 -")
        for name, caller in callers:
            caller.type("50\r")
        results = {}
        for name, caller in callers:
            results[name] = flows.bet_and_watch(self, caller, cards[name], horse=1, bet=50,
                                                user_name=name, typed=True)
        for name, caller in callers:
            caller.type("N")
        for name, caller in callers:
            flows.at_main_menu(self, caller)
            caller.type("Q")
        for name, caller in callers:
            self.assertEqual(caller.wait_exit(15.0), 0)

        data = (folder / "RACELOT.USR").read_bytes()
        self.assertEqual(len(data), 92, "one whole record per caller")
        saved = {data[i:i + 30].decode().rstrip(): struct.unpack("<i", data[i + 30:i + 34])[0]
                 for i in (0, 46)}
        self.assertEqual(saved, {name: results[name]["cash"] for name, _ in callers})
        scores = harness.text_lines(folder / "RACELOT.BUL")
        self.assertEqual(len(scores), 11)
        for name, _ in callers:
            proper = name.title()
            self.assertIn(f" {results[name]['cash']} ,{proper}", scores)
        records = flows.stable_records(folder / "RACELOT.DAT")
        self.assertEqual(len(records), 36)
        for name in cards:
            for runner in cards[name]["runners"].values():
                self.assertIn(runner["name"], [r[0] for r in records])
        self.assertFalse((folder / "KELVOR.ERR").exists())
        # Each node's own drop file came back to it.
        for node, (name, _) in enumerate(callers, start=1):
            self.assertEqual(harness.text_lines(folder / f"node{node}" / "door.sys")[9], name)
            self.assertEqual(harness.text_lines(folder / f"node{node}" / "door.sys")[16],
                             "12-19-26")


if __name__ == "__main__":
    harness.main()
