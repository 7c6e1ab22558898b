#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target (fuzz/corpus/<target>/): small, realistic inputs
that start each target on its main paths. Findings are added beside the seeds by hand (named
finding-*) and never rewritten by this script. The drop files are taken from the drop-file unit
tests, so that seeds and tests describe the same files."""

import re
import struct
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
CORPUS = ROOT / "fuzz" / "corpus"


def c_strings(source, name):
    """The concatenated C string literals of `constexpr std::string_view name = ...;`."""
    text = (ROOT / source).read_text()
    m = re.search(r"std::string_view " + name + r"\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);", text)
    parts = re.findall(r"\"((?:[^\"\\]|\\.)*)\"", m.group(1))
    return "".join(parts).encode("latin-1").decode("unicode_escape").encode("latin-1")


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


DOOR_SYS = c_strings("door/session/drop_doorsys_test.cpp", "kDoorSysFile")
USERINFO = c_strings("door/session/drop_doorsys_test.cpp", "kUserinfoFile")
CALLINFO = c_strings("door/session/drop_doorsys_test.cpp", "kCallinfoFile")
DORINFO = c_strings("door/session/drop_dorinfo_test.cpp", "kDorinfoFile")
SFDOORS = c_strings("door/session/drop_dorinfo_test.cpp", "kSfdoorsFile")
TRIBBS = c_strings("door/session/drop_dorinfo_test.cpp", "kTribbsFile")
GTUSER = b"b JO RAY X 19200,38400 ANSI 01-28-94 60 90 14:00\n"
DOOR32 = b"2\n7\n38400\nMystic BBS 1.12\n17\nJo Ray\nJR\n110\n60\n1\n2\n"
TEXT_FILES = [DOOR_SYS, USERINFO, CALLINFO, DORINFO, SFDOORS, TRIBBS, GTUSER, DOOR32]
NAMES = ["doorsys", "userinfo", "callinfo", "dorinfo", "sfdoors", "tribbs", "gtuser", "door32"]
FILE_NAMES = ["DOOR.SYS", "USERINFO.DAT", "CALLINFO.BBS", "DORINFO1.DEF", "SFDOORS.DAT",
              "TRIBBS.SYS", "GTUSER.BBS", "DOOR32.SYS"]

# drop_text: selector byte, /FD byte, DORINFO node digit, then the file.
for i, (name, data) in enumerate(zip(NAMES, TEXT_FILES)):
    write("drop_text", name, bytes([i, 0, ord("1")]) + data)
    write("drop_text", name + "-crlf", bytes([i, 1, ord("2")]) + data.replace(b"\n", b"\r\n"))


def pcboard_sys():
    r = bytearray((0x80 + (i * 7 + 1) % 0x7F) for i in range(128))
    def put(at, text):
        r[at:at + len(text)] = text
    put(0, b"-1 0-1 0"); put(8, b"N"); put(9, b"-1"); put(11, b"7"); put(12, b"A")
    put(13, b"38400"); put(18, b"14400"); put(23, struct.pack("<h", 3))
    put(25, b"JO             "); put(40, b"SECRET      "); put(52, struct.pack("<hh", 840, 10))
    put(56, b"14:00"); put(61, struct.pack("<hh", 90, 2048)); put(65, b"1"); put(80, b"ENG ")
    put(84, b"JO RAY                   "); put(109, struct.pack("<h", 60)); r[111] = 2
    put(125, b"1")
    return bytes(r)


def users_sys(version):
    size = 258 if version < 1500 else 285
    r = bytearray((0x80 + (i * 7 + 5) % 0x7F) for i in range(size))
    r[0:2] = struct.pack("<h", version)
    r[39] = 0
    def put_z(at, n, text):
        r[at:at + n] = text.ljust(n, b"\0")
    put_z(40, 26, b"JO RAY"); put_z(66, 25, b"TULSA, OK"); put_z(91, 13, b"SECRET")
    r[145:147] = struct.pack("<h", 110)
    if size == 285:
        r[258:259] = b"0"
        put_z(259, 26, b"SHADOW")
    return bytes(r)


def pcb_user():
    r = bytearray((0x80 + (i * 7 + 3) % 0x7F) for i in range(400))
    r[25:49] = b"TULSA, OK".ljust(24)
    r[87:93] = b"940128"
    r[107] = 110
    r[183:185] = struct.pack("<h", 20)
    return bytes(r)


write("drop_pcboard", "pcboard-sys", b"\0" + pcboard_sys())
write("drop_pcboard", "pcboard-sys-users", b"\1" + pcboard_sys())
write("drop_pcboard", "pcb-user", b"\2" + pcb_user())
write("drop_pcboard", "users-sys-short", b"\2" + users_sys(1400))
write("drop_pcboard", "users-sys-long", b"\2" + users_sys(1500))
write("drop_pcboard", "pcboard-dat",
      b"\3" + b"".join(b"LINE %d\r\n" % n if n != 29 else b"C:\\PCB\\MAIN\\USERS\r\n"
                       for n in range(1, 120)))
write("drop_pcboard", "cut-record", b"\0" + pcboard_sys()[:60])

# screen_model: window byte, cut seed, then console output.
ansi = [
    b"\x1b[2J\x1b[1;1H\x1b[1;37;44mRacelot\x1b[0m\r\n",
    b"\x1b[10;20f\x1b[5;31;40mERROR!\x1b[0m\x1b[s\x1b[24;1H\x1b[K\x1b[u\x07",
    b"line one\r\nline two\ttab\bback\x1b[A\x1b[B\x1b[5C\x1b[3D\x1b[7mrev\x1b[0K",
    b"".join(b"row %d\r\n" % n for n in range(1, 30)),
    b"\x1b[99;99H\x1b[;H\x1b[0;0f\x1b[1;2;3;4;5;6;7;8;9m\x1b[=7h\x1b[?25l\x1b",
    "\u2554\u2550\u2557".encode("cp437") + b"\x01\x02\x1b[40mX" * 20,
]
for i, data in enumerate(ansi):
    write("screen_model", "ansi-%d" % i, bytes([i % 2, 37 * i]) + data)

# show_text: ten argument bytes, then the coded text.
def args(fg, bg, blink, beep, row, col, newline, centre, case, codes):
    return bytes([fg + 1, bg + 1, blink, beep, row + 1, col + 1, newline, centre, case + 1, codes])

coded = [
    (args(14, 0, 0, 0, 1, 1, 1, 1, 0, 1), b"Thank you for using ^Racelot^"),
    (args(11, 0, 0, 0, 0, 0, 0, 1, 0, 1), b"Please wait while |Racing BBS| reloads."),
    (args(15, 1, 1, 0, 5, 10, 0, 0, 1, 1), b"*~dim blue~ %`blink green` *%@both@ {yellow} }white}"),
    (args(7, 0, 0, 1, 23, 80, 1, 0, -1, 1), b"~nested `runs` inside~ and an ~unclosed code"),
    (args(12, 4, 0, 0, 0, 0, 0, 0, 0, 0), b"no codes ~here~ at all " * 5),
]
for i, (a, text) in enumerate(coded):
    write("show_text", "coded-%d" % i, a + text)

# get_input: max length, time-out, auto-enter, row, col, echo, no carrier drop, typed bytes.
typed = [
    (bytes([30, 3 + 13, 0, 10, 20, 1, 1]), b"P\r"),
    (bytes([5, 3 + 10, 1, 12, 40, 1, 1]), b"12345678"),
    (bytes([3, 0, 0, 0, 0, 1, 1]), b"ab\bcd\b\b\bxyz\r"),
    (bytes([80, 3, 0, 20, 1, 1, 1]), b"the quick brown fox jumps over the lazy dog " * 3 + b"\r"),
    (bytes([10, 5, 0, 5, 5, 0, 8, 3]), b"JO RAY\r"),
    (bytes([40, 3 + 15, 0, 22, 70, 1, 1]), b"\x1b[A\x1b[B\xe9\x7f\x01tail\r"),
]
for i, (a, text) in enumerate(typed):
    write("get_input", "typed-%d" % i, a + text)

# telnet: mode byte (0 off, 1 on, 2 auto), then bytes from the line.
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
telnet = [
    (1, bytes([IAC, DO, 1, IAC, DO, 3, IAC, WILL, 24, IAC, SB, 24, 0]) + b"ANSI" +
     bytes([IAC, SE]) + b"JO RAY\r\0P\r\n"),
    (2, b"plain first " + bytes([IAC, WILL, 3]) + b"then telnet\r\n" + bytes([IAC, IAC])),
    (0, b"raw bytes \xff\xfe\xfd\r\n"),
    (1, bytes([IAC, 244, IAC, 246, IAC, DO, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE]) + b"x"),
    (1, bytes([IAC, SB, 24]) + b"unterminated subnegotiation" + bytes([IAC])),
]
for i, (mode, data) in enumerate(telnet):
    write("telnet", "line-%d" % i, bytes([mode]) + data)

# top_ten: four score bytes, then the score file.
board = (ROOT / "door/bulletins/testdata/board.bul").read_bytes()
write("top_ten", "board", struct.pack("<i", 1800) + board)
write("top_ten", "new", struct.pack("<i", 1000) + b"RACELOT.BLT\r\n" + b"0,NO NAME\r\n" * 10)
write("top_ten", "short", struct.pack("<i", 5) + b"RACELOT.BLT\r\n500,JO RAY\r\n")
write("top_ten", "odd-lines", struct.pack("<i", -7) + b"C:\\BLT\r\n" +
      b"".join(x + b"\r\n" for x in [b" 900 ,Jo", b"abc", b"1e9,BIG", b"-5,neg", b",", b"7,",
                                     b"  12  ,  spaced  ", b"99999999999,over", b"3,a,b", b"1,x"]))

# game_records: record number byte, then file bytes (read as RACELOT.USR and RACELOT.DAT).
stable = (ROOT / "data/RACELOT.DAT").read_bytes()
player = lambda name, cash, races: (name.ljust(30) + struct.pack("<i", cash) + b"01-28-1994" +
                                    struct.pack("<h", races))
write("game_records", "stable", bytes([3]) + stable)
write("game_records", "players", bytes([2]) + player(b"JO RAY", 1200, 3) + player(b"SAM", -50, 0))
write("game_records", "cut", bytes([2]) + player(b"JO RAY", 1200, 3)[:20])
write("game_records", "stable-cut", bytes([7]) + stable[:55 * 2 + 17])

# door_start: command tail words, configuration file, GS line, drop file.
starts = [
    (b"", b"DOOR.SYS\r\nRacing BBS\r\nSam\r\nSysop\r\n5\r\n", DOOR_SYS),
    (b"/FD", b"door32.sys\nRacing BBS\nSam\nSysop\n5\n", DOOR32),
    (b"", b"DORINFO1.DEF\nRacing BBS\nSam\nSysop\n", DORINFO),
    (b"", b"GTUSER.BBS\nRacing BBS\nSam\nSysop\nCOM2\n3\n5\n", GTUSER),
    (b"LOCAL", b"", b""),
    (b"/3", b"%PCBDIR%CALLINFO.BBS\nBBS\nA\nB\n", CALLINFO),
    (b"", b"TRIBBS.SYS\n", TRIBBS),
    (b"", b"NOWHERE.TXT\nBBS\nA\nB\n", b""),
]
for i, (tail, config, drop) in enumerate(starts):
    write("door_start", "start-%d" % i, tail + b"\n" + config + b"\x1d\n" + drop)

# league_packet: a mode byte (even: the bytes as they came; odd: edits of a signed packet as
# position low, position high, new byte), then the payload.
def league_packet(entries, signature=b"\0" * 64, league=7, origin=1, version=1):
    body = b"RLGP" + bytes([version]) + struct.pack("<HHIq", league, origin, 12, 1800000000)
    body += bytes([len(entries)])
    for score, name in entries:
        body += struct.pack("<iB", score, len(name)) + name
    return body + signature


ten = [(1000 - i, b"Player %d" % i) for i in range(10)]
write("league_packet", "packet", b"\0" + league_packet(ten))
write("league_packet", "other-league", b"\0" + league_packet(ten, league=8))
write("league_packet", "short-names", b"\0" + league_packet([(0, b"")] * 10))
write("league_packet", "nine-entries", b"\0" + league_packet(ten[:9]))
write("league_packet", "version-2", b"\0" + league_packet(ten, version=2))
write("league_packet", "cut", b"\0" + league_packet(ten)[:40])
write("league_packet", "edit-none", b"\1")
write("league_packet", "edit-score", b"\1" + bytes([22, 0, 0x55]))
write("league_packet", "edit-signature-and-more", b"\1" + bytes([0xff, 0x01, 1, 0xff, 0xff, 7]))
