#!/usr/bin/env python3
"""Writes the stable file RACELOT.DAT from its readable source.

Each horse line of the source holds four fields separated by "|": name, owner, last finish and
wins. Lines that are empty or start with "#" are skipped. Every record is 55 bytes of
blank-padded text: name (20), owner (20), last finish (10), wins (5, one leading blank).

usage: make_stable.py data/stable.txt data/RACELOT.DAT
"""
import sys

WIDTHS = (20, 20, 10)


def record(line, number):
    fields = [field.strip() for field in line.split("|")]
    if len(fields) != 4:
        sys.exit(f"line {number}: four fields separated by '|' expected")
    name, owner, last_finish, wins = fields
    for text, width in zip((name, owner, last_finish), WIDTHS):
        if len(text) > width:
            sys.exit(f"line {number}: '{text}' is longer than {width} characters")
    if not wins.isdigit() or int(wins) > 9998:
        sys.exit(f"line {number}: wins must be a whole number from 0 to 9998")
    text = name.ljust(20) + owner.ljust(20) + last_finish.ljust(10) + (" " + wins).ljust(5)
    return text.encode("cp437")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    records = []
    names = set()
    with open(sys.argv[1], encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            name = line.split("|")[0].strip()
            if name in names:
                sys.exit(f"line {number}: the name '{name}' is already in the stable")
            names.add(name)
            records.append(record(line, number))
    if len(records) < 5:
        sys.exit("a stable needs at least five horses")
    with open(sys.argv[2], "wb") as out:
        out.write(b"".join(records))


if __name__ == "__main__":
    main()
