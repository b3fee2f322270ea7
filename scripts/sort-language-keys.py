#!/usr/bin/env python3
"""Puts the "Key=Text" lines of the language files in the order of the keys in
src/lang/extratexts.h (the order the program and its tests expect), keeping
the 71 fixed lines first and the TestoInfo lines last, byte for byte
(Windows-1252, CR LF). Run after merging branches that each added keys."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
keys = re.findall(r"^\s+X\((\w+),", (root / "src/lang/extratexts.h").read_text(), re.M)
status = 0
for path in sorted((root / "src/lang/Languages").glob("*.lan")):
    lines = path.read_bytes().split(b"\r\n")
    trailing = lines[-1] == b""
    if trailing:
        lines = lines[:-1]
    fixed, rest = lines[:71], lines[71:]
    by_key = {}
    other = []
    for line in rest:
        name = line.split(b"=", 1)[0].decode("cp1252")
        if name in keys and name not in by_key:
            by_key[name] = line
        else:
            other.append(line)
    missing = [k for k in keys if k not in by_key]
    if missing:
        print(f"{path.name}: no line for {', '.join(missing)}", file=sys.stderr)
        status = 1
    ordered = fixed + [by_key[k] for k in keys if k in by_key] + other
    path.write_bytes(b"\r\n".join(ordered) + (b"\r\n" if trailing else b""))
sys.exit(status)
