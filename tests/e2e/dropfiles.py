"""Drop files as BBS programs write them (LF line ends, realistic values), one builder per kind,
with what the door may change in them when it writes them back.

Every builder writes its files into a door folder for the caller JOHN SMITH and returns a
`DropFixture`: the drop-file path for the configuration file, any extra configuration lines, the
name the scoreboard shows, and the expected changes, which `check_write_back` compares against
the files after the session. Anything not listed as a change must come back byte for byte.
"""

import datetime
import struct
from dataclasses import dataclass, field
from pathlib import Path

from harness import minute_span, text_lines, write_lf

MINUTES_LEFT = 59


@dataclass
class Window:
    """The minutes of the day during which the door ran."""
    first: int
    last: int

    def minutes_left(self, left_at_start):
        spent = range(len(minute_span(self.first, self.last)))
        return {max(0, left_at_start - k) for k in spent}

    def minutes_used(self, logon_minute):
        return {(m - logon_minute) % 1440 for m in minute_span(self.first, self.last)}

    def clock_texts(self):
        return {f"{m // 60:02d}:{m % 60:02d}" for m in minute_span(self.first, self.last)}


@dataclass
class DropFixture:
    kind: str
    drop_path: Path
    extra_config: tuple = ()
    score_name: str = "John Smith"
    # file name -> {line number: function(window) -> set of allowed texts}
    text_changes: dict = field(default_factory=dict)
    # file name -> {(offset, size): function(window) -> set of allowed byte strings}
    byte_changes: dict = field(default_factory=dict)
    # file name -> number of lines expected after write-back (text files only)
    line_counts: dict = field(default_factory=dict)
    before: dict = field(default_factory=dict)


def hhmm(minute):
    return f"{minute // 60:02d}:{minute % 60:02d}"


def snapshot(folder):
    return {p.name: p.read_bytes() for p in Path(folder).iterdir() if p.is_file()}


def minutes_texts(left):
    return lambda w: {str(v) for v in w.minutes_left(left)}


# -- text kinds --------------------------------------------------------------------------------

def door_sys_lines(logon, com="COM1:", rate="38400"):
    """A DOOR.SYS of 52 lines as a Linux BBS writes it (dates with slashes)."""
    return [
        com, rate, "8", "1", rate, "Y", "N", "Y", "Y", "JOHN SMITH", "Springfield, IL",
        "217-555-0142", "217-555-0199", "HORSES", "50", "27", "12/19/26", str(MINUTES_LEFT * 60),
        str(MINUTES_LEFT), "GR", "24", "N", "ABCDEFG", "1", "12/31/99", "42", "Z", "12", "34",
        "0", "2048", "03/15/75", "/home/bbs/main", "/home/bbs/gen", "Sam Sysop", "Johnny", "00:00",
        "Y", "Y", "N", "7", "0", "12/18/26", hhmm(logon), "14:02", "9999", "0", "120", "860",
        "Likes fast horses", "3", "17",
    ]


def door_sys(folder, logon):
    path = folder / "door.sys"
    write_lf(path, door_sys_lines(logon))
    return DropFixture(
        "DOOR.SYS", path,
        text_changes={"door.sys": {17: lambda w: {"12-19-26"}, 19: minutes_texts(MINUTES_LEFT)}},
        line_counts={"door.sys": 52})


def userinfo_dat(folder, logon):
    write_lf(folder / "door.sys", door_sys_lines(logon))
    path = folder / "userinfo.dat"
    write_lf(path, ["JOHN SMITH", "38400", "1", "Y", "Y", f"{hhmm(logon)} 12/20/26", "12/20/26",
                    str(MINUTES_LEFT), "N", "0", "27", "Z", "0", "Springfield, IL", "Johnny",
                    "217-555-0142", "12", "34", "12/18/26"])
    return DropFixture("USERINFO.DAT", path,
                       text_changes={"userinfo.dat": {8: minutes_texts(MINUTES_LEFT)}},
                       line_counts={"userinfo.dat": 19})


def callinfo_bbs(folder, logon, rate_code="4"):
    path = folder / "callinfo.bbs"
    write_lf(path, [
        "JOHN SMITH", rate_code, "Springfield, IL", "50", str(MINUTES_LEFT), "COLOR", "HORSES",
        "42",
        "10", "0", f"{hhmm(logon)} 12/20/26", "ABCDEFG", "0", "2048", "0", "0", "217-555-0142",
        "12/19/26 14:02", "N", "Z", "12/18/26", "27", "24", "0", "12", "34", "8", "REMOTE",
        "COM1", "03/15/75", "38400", "FALSE", "MNP/V42BIS", "12/20/26 14:05", "1", "0"])
    return DropFixture("CALLINFO.BBS", path, text_changes={"callinfo.bbs": {
        5: minutes_texts(MINUTES_LEFT),
        9: lambda w: {str(v) for v in w.minutes_used(logon)}}},
        line_counts={"callinfo.bbs": 36})


def dorinfo_def(folder, logon, com="COM1"):
    path = folder / "dorinfo1.def"
    write_lf(path, ["TEST BBS", "SAM", "SYSOP", com, "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
                    "Springfield, IL", "1", "50", str(MINUTES_LEFT), "-1"])
    # Security level and minutes come back as signed numbers: a blank before them.
    return DropFixture("DORINFO1.DEF", path, text_changes={"dorinfo1.def": {
        11: lambda w: {" 50"},
        12: lambda w: {" " + str(v) for v in w.minutes_left(MINUTES_LEFT)}}},
        line_counts={"dorinfo1.def": 13})


def sfdoors_dat(folder, logon, rate="38400"):
    path = folder / "sfdoors.dat"
    write_lf(path, [
        "42", "JOHN SMITH", "HORSES", "JOHN", rate, "1", str(MINUTES_LEFT), "50400",
        "/home/bbs/gfiles/", "TRUE", "50", "12", "34", "60", str(logon * 60), "60", "FALSE",
        "FALSE", "FALSE", "0", "TRUE", "FALSE", "FALSE", "1", "0", "0", "2048", "0", "120", "860",
        "217-555-0142", "Springfield, IL", "TRUE"])
    return DropFixture("SFDOORS.DAT", path,
                       text_changes={"sfdoors.dat": {7: minutes_texts(MINUTES_LEFT)}},
                       line_counts={"sfdoors.dat": 33})


def gtuser_bbs(folder, logon):
    path = folder / "gtuser.bbs"
    write_lf(path, [f"Z JOHN SMITH X 38400,38400 ANSI 12/19/26 60 {MINUTES_LEFT} {hhmm(logon)}"])
    # Not written back; its COM port and node come from the configuration file.
    return DropFixture("GTUSER.BBS", path, extra_config=("1", "1"))


def tribbs_sys(folder, logon, rate="38400"):
    path = folder / "tribbs.sys"
    write_lf(path, ["42", "JOHN SMITH", "HORSES", "50", "N", "Y", str(MINUTES_LEFT),
                    "217-555-0142", "Springfield, IL", "03/15/75", "1", "1", rate, rate,
                    "Y", "Y", "Test BBS", "Sam Sysop"])
    return DropFixture("TRIBBS.SYS", path,
                       text_changes={"tribbs.sys": {7: minutes_texts(MINUTES_LEFT)}},
                       line_counts={"tribbs.sys": 18})


def door32_sys(folder, logon, comm_type="0", handle="0"):
    path = folder / "door32.sys"
    write_lf(path, [comm_type, handle, "38400", "Mystic 1.12 A48", "42", "john smith", "Johnny",
                    "50", str(MINUTES_LEFT), "1", "1"])
    # BBS programs do not read DOOR32.SYS back: it stays as written.
    return DropFixture("DOOR32.SYS", path)


# -- PCBoard kinds -------------------------------------------------------------------------------

def put(record, offset, data):
    record[offset:offset + len(data)] = data


def text_field(text, size):
    return text.encode("cp437").ljust(size, b" ")[:size]


def pcboard_sys_record(logon):
    """PCBOARD.SYS, one 128-byte record; the bytes the door does not know hold a pattern."""
    r = bytearray(bytes((i * 7 + 3) % 251 for i in range(128)))
    put(r, 0, b"-1")  # display
    put(r, 2, b" 0")  # printer
    put(r, 4, b"-1")  # page bell
    put(r, 6, b" 0")  # caller alarm
    put(r, 8, b" ")  # sysop next
    put(r, 9, b"-1")  # error corrected
    put(r, 11, b"Y")  # graphics
    put(r, 12, b"A")  # node chat
    put(r, 13, b"38400")
    put(r, 18, b"38400")
    put(r, 23, struct.pack("<h", 2))
    put(r, 25, text_field("JOHN", 15))
    put(r, 40, text_field("HORSES", 12))
    put(r, 52, struct.pack("<h", logon))
    put(r, 54, struct.pack("<h", 10))
    put(r, 56, hhmm(logon).encode())
    put(r, 61, struct.pack("<h", 60))
    put(r, 63, struct.pack("<h", 2048))
    put(r, 65, b"0")
    put(r, 80, b"    ")  # language extension: the default language
    put(r, 84, text_field("JOHN SMITH", 25))
    put(r, 109, struct.pack("<h", MINUTES_LEFT))
    r[111] = 1
    put(r, 125, b"1")
    return bytes(r)


def pcboard_user_file(path):
    """A PCBoard user file of three 400-byte records; the caller is record 2."""
    records = []
    for number in range(1, 4):
        r = bytearray(bytes((i * 13 + number) % 253 for i in range(400)))
        if number == 2:
            put(r, 25, text_field("SPRINGFIELD, IL", 24))
            put(r, 61, text_field("217-555-0199", 13))
            put(r, 74, text_field("217-555-0142", 13))
            put(r, 87, b"261219")
            put(r, 98, b"N")
            put(r, 99, b"Z")
            put(r, 101, b"261218")
            r[107] = 50
            put(r, 108, struct.pack("<h", 27))
            r[110] = 24
            put(r, 111, struct.pack("<h", 12))
            put(r, 113, struct.pack("<h", 34))
            put(r, 123, text_field("Likes fast horses", 30))
            put(r, 183, struct.pack("<h", 5))
            put(r, 185, EXPIRY)
        records.append(bytes(r))
    path.write_bytes(b"".join(records))


def pcboard_dat(path, users_path):
    """PCBOARD.DAT: 119 setting lines (and one more); line 29 names the user file."""
    lines = [f"setting {n}" for n in range(1, 121)]
    lines[0] = "*** PCBoard Version 15.22 data file ***"
    lines[28] = str(users_path)
    write_lf(path, lines)


def pcboard_changes(logon):
    return {(54, 2): lambda w: {struct.pack("<h", v) for v in w.minutes_used(logon)},
            (109, 2): lambda w: {struct.pack("<h", v) for v in w.minutes_left(MINUTES_LEFT)}}


def pcboard_sys(folder, logon):
    (folder / "pcboard.sys").write_bytes(pcboard_sys_record(logon))
    pcboard_dat(folder / "pcboard.dat", folder / "users")
    pcboard_user_file(folder / "users")
    return DropFixture("PCBOARD.SYS", folder / "pcboard.sys",
                       byte_changes={"pcboard.sys": pcboard_changes(logon)})


# The caller's account never expires: PCBoard writes the expiry date 000000, day number 0.
EXPIRY = b"000000"
EXPIRY_DAY_NUMBER = 0


def users_sys_record():
    """USERS.SYS of version 1500 (285 bytes, with the alias), zero-terminated texts; the values
    agree with the caller's user-file record, which the door rewrites from them."""
    r = bytearray(bytes((i * 11 + 5) % 249 for i in range(285)))
    put(r, 0, struct.pack("<h", 1500))
    r[39] = 0

    def z(offset, text, size):
        put(r, offset, text.encode("cp437").ljust(size, b"\0")[:size])

    z(40, "JOHN SMITH", 26)
    z(66, "SPRINGFIELD, IL", 25)
    z(91, "HORSES", 13)
    put(r, 104, text_field("217-555-0199", 14))
    put(r, 118, text_field("217-555-0142", 14))
    put(r, 134, b"13:58 ")
    r[140] = 0
    put(r, 141, b"Z")
    put(r, 145, struct.pack("<h", 50))
    put(r, 147, struct.pack("<h", 27))
    r[149] = 24
    put(r, 150, struct.pack("<h", 12))
    put(r, 152, struct.pack("<h", 34))
    put(r, 154, struct.pack("<i", 102400))
    z(158, "Likes fast horses", 31)
    put(r, 220, struct.pack("<h", 5))
    put(r, 222, struct.pack("<h", EXPIRY_DAY_NUMBER))
    put(r, 224, struct.pack("<h", 10))
    put(r, 226, struct.pack("<h", 3))
    put(r, 228, struct.pack("<i", 880640))
    put(r, 232, struct.pack("<i", 122880))
    r[236] = 0
    put(r, 250, struct.pack("<i", 310))
    put(r, 254, struct.pack("<i", 17))
    put(r, 258, b"1")
    z(259, "JOHNNY", 26)
    return bytes(r)


def users_sys(folder, logon):
    (folder / "pcboard.sys").write_bytes(pcboard_sys_record(logon))
    pcboard_dat(folder / "pcboard.dat", folder / "users")
    pcboard_user_file(folder / "users")
    (folder / "users.sys").write_bytes(users_sys_record())
    return DropFixture("USERS.SYS", folder / "users.sys", byte_changes={
        "pcboard.sys": pcboard_changes(logon),
        "users.sys": {
            (39, 1): lambda w: {b"\x01"},
            (134, 6): lambda w: {(t + " ").encode() for t in w.clock_texts()},
            # The alias is the same text: it keeps its NUL padding as the BBS wrote it.
        }})


KINDS = [pcboard_sys, users_sys, door_sys, userinfo_dat, callinfo_bbs, dorinfo_def, sfdoors_dat,
         gtuser_bbs, tribbs_sys, door32_sys]


def door_sys_com0(folder, logon):
    fixture = door_sys(folder, logon)
    write_lf(fixture.drop_path, door_sys_lines(logon, com="COM0:"))
    return fixture


def door_sys_dos(folder, logon):
    """DOOR.SYS as a DOS BBS under an emulator writes it: CR LF line ends and a final Ctrl-Z."""
    fixture = door_sys(folder, logon)
    fixture.drop_path.write_bytes(
        ("\r\n".join(door_sys_lines(logon)) + "\r\n").encode("cp437") + b"\x1a")
    return fixture


# What BBS programs on Linux write for a door on standard input and output: a local port or
# rate. With "/FD" the caller is there all the same, and the file comes back as it was written.
# And one file with DOS line ends.
VARIANTS = [
    ("DOOR.SYS with CR LF and Ctrl-Z", door_sys_dos),
    ("DOOR.SYS COM0:", door_sys_com0),
    ("DORINFO1.DEF COM0", lambda f, logon: dorinfo_def(f, logon, com="COM0")),
    ("CALLINFO.BBS rate code 5", lambda f, logon: callinfo_bbs(f, logon, rate_code="5")),
    ("SFDOORS.DAT rate 0", lambda f, logon: sfdoors_dat(f, logon, rate="0")),
    ("TRIBBS.SYS rate 0", lambda f, logon: tribbs_sys(f, logon, rate="0")),
]


def prepare(builder, folder, logon_minute):
    fixture = builder(Path(folder), logon_minute)
    fixture.before = snapshot(folder)
    return fixture


def check_write_back(test, fixture, folder, window):
    """Every file the BBS wrote is as before, except the expected changes."""
    for name, old in fixture.before.items():
        path = Path(folder) / name
        test.assertTrue(path.exists(), f"{name} is gone after the session")
        new = path.read_bytes()
        if name in fixture.text_changes:
            changes = fixture.text_changes[name]
            old_lines = text_lines_of(old)
            new_lines = text_lines(path)
            test.assertEqual(len(new_lines), fixture.line_counts.get(name, len(old_lines)),
                             f"{name}: number of lines written back:\n{new_lines}")
            for number, (was, now) in enumerate(zip(old_lines, new_lines), start=1):
                if number in changes:
                    test.assertIn(now, changes[number](window),
                                  f"{name} line {number}: {now!r} (was {was!r})")
                else:
                    test.assertEqual(now, was, f"{name} line {number} changed")
            test.assertTrue(new.endswith(b"\r\n"), f"{name} is not written with CR LF")
        elif name in fixture.byte_changes:
            changes = fixture.byte_changes[name]
            test.assertEqual(len(new), len(old), f"{name}: length")
            masked = set()
            for (offset, size), allowed in changes.items():
                test.assertIn(new[offset:offset + size], allowed(window),
                              f"{name} bytes {offset}..{offset + size - 1}: "
                              f"{new[offset:offset + size]!r} (was {old[offset:offset + size]!r})")
                masked.update(range(offset, offset + size))
            differing = [i for i in range(len(old)) if i not in masked and old[i] != new[i]]
            test.assertEqual(differing, [], f"{name}: bytes changed that should not have")
        elif name not in ("racelot.cfg", "RACELOT.DAT"):
            test.assertEqual(new, old, f"{name} was changed")


def text_lines_of(data):
    data = data.rstrip(b"\x1a").decode("cp437")
    if data.endswith("\n"):
        data = data[:-1]
    return [line.rstrip("\r") for line in data.split("\n")]


def today_mmddyyyy():
    return datetime.date.today().strftime("%m-%d-%Y")
