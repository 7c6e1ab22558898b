#!/usr/bin/env python3
"""The include-layer check: a file may include only headers of its own target or of a library
that target links (directly or through another library). The compiler cannot tell, since every
library exports the whole source root as its include path.

Who owns a header: the library that compiles the .cpp of the same name (X_internal.h: of X.cpp);
else the library that names it among its headers; else the folder's library. A header nobody owns
(a helper beside the tests or fuzz targets of a folder) counts as part of each file that includes
it, so its own includes are checked against the includer's target.

An internal header (X_internal.h) holds what its library keeps to itself and its tests: only the
library's own files, tests, fuzz drivers, benchmarks and their helpers may include it.

usage: include_layers.py SOURCE_ROOT LAYER_MAP   (the map is written by tests/layers/CMakeLists.txt)
"""
import os
import re
import sys
from dataclasses import dataclass, field

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LINK_ONLY = re.compile(r"^\$<LINK_ONLY:(.*)>$")


@dataclass
class Target:
    name: str
    kind: str
    folder: str
    folder_library: bool
    sources: list
    headers: list
    test_headers: list
    links: list
    owned: set = field(default_factory=set)


def read_layer_map(path):
    targets = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            if not line.strip():
                continue
            name, kind, folder, folder_library, sources, headers, test_headers, links = line.rstrip("\n").split("\t")

            def absolute(items):
                return [os.path.normpath(os.path.join(folder, item)) for item in items.split(",") if item]

            link_names = []
            for link in links.split(","):
                match = LINK_ONLY.match(link)
                link_names.append(match.group(1) if match else link)
            targets[name] = Target(name, kind, os.path.normpath(folder),
                                   folder_library.upper() in ("ON", "TRUE", "1"),
                                   absolute(sources), absolute(headers), absolute(test_headers),
                                   [link for link in link_names if link])
    return targets


def header_owners(targets):
    """Maps each header path to the name of the library that owns it."""
    owners = {}
    libraries = [t for t in targets.values() if "LIBRARY" in t.kind]
    for target in libraries:
        for source in target.sources:
            stem, extension = os.path.splitext(source)
            if extension != ".cpp":
                continue
            for header in (stem + ".h", stem + "_internal.h"):
                if os.path.exists(header):
                    owners[header] = target.name
        for header in target.headers:
            owners[header] = target.name
    helpers = {header for target in libraries for header in target.test_headers}
    for target in libraries:
        if target.folder_library and os.path.isdir(target.folder):
            for entry in os.listdir(target.folder):
                path = os.path.join(target.folder, entry)
                if entry.endswith(".h") and path not in owners and path not in helpers:
                    owners[path] = target.name
    for header, owner in owners.items():
        targets[owner].owned.add(header)
    return owners


def linked(targets, name):
    """The libraries a target links, through every library it links."""
    seen, pending = set(), [name]
    while pending:
        for link in targets[pending.pop()].links:
            if link in targets and link not in seen:
                seen.add(link)
                pending.append(link)
    return seen


def includes(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as stream:
            return INCLUDE.findall(stream.read())
    except OSError:
        return []


def leaks(root, targets):
    """Every include that crosses into a library the including file's target does not link."""
    owners = header_owners(targets)
    found = set()
    for target in targets.values():
        allowed = linked(targets, target.name) | {target.name}
        files = [s for s in target.sources if s.endswith((".cpp", ".h"))] + sorted(target.owned)
        checked = set()
        while files:
            path = files.pop()
            if path in checked:
                continue
            checked.add(path)
            for name in includes(path):
                header = os.path.normpath(os.path.join(root, name))
                if not os.path.exists(header):
                    continue
                owner = owners.get(header)
                if owner is None:
                    files.append(header)
                elif owner not in allowed:
                    found.add((os.path.relpath(path, root), name, owner, target.name))
    return sorted(found)


def is_internal(header):
    return header.endswith("_internal.h")


def test_side(root, path, executable_sources):
    """True for a test, fuzz driver, benchmark or a helper of theirs (a header nobody owns)."""
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] in ("tests", "fuzz", "bench") or relative.endswith("_test.cpp"):
        return True
    return path.endswith(".h") and path not in executable_sources


def internal_leaks(root, targets):
    """Every include of an internal header from outside its library's files and the test side."""
    owners = header_owners(targets)
    library_of = dict(owners)
    for target in targets.values():
        if "LIBRARY" in target.kind:
            library_of.update((source, target.name) for source in target.sources)
    executable_sources = {s for t in targets.values() if t.kind == "EXECUTABLE" for s in t.sources}
    files = {s for t in targets.values() for s in t.sources if s.endswith((".cpp", ".h"))}
    files |= set(owners)
    pending, found = sorted(files), set()
    while pending:
        path = pending.pop()
        for name in includes(path):
            header = os.path.normpath(os.path.join(root, name))
            if not os.path.exists(header):
                continue
            if header not in files:
                files.add(header)
                pending.append(header)
            owner = owners.get(header)
            if owner is None or not is_internal(header) or library_of.get(path) == owner:
                continue
            if library_of.get(path) is not None or not test_side(root, path, executable_sources):
                found.add((os.path.relpath(path, root), name, owner))
    return sorted(found)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    targets = read_layer_map(argv[2])
    found = leaks(root, targets)
    for path, header, owner, target in found:
        print(f"{path} includes {header} of {owner}, which {target} does not link")
    internal = internal_leaks(root, targets)
    for path, header, owner in internal:
        print(f"{path} includes {header}, which {owner} keeps to itself and its tests")
    if found or internal:
        return 1
    print("every include stays within the libraries its target links, and every internal header "
          "with its own library and the tests")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
