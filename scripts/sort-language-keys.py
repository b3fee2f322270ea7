#!/usr/bin/env python3
"""Puts the "Key=Text" lines of the language files in one order, keeping the 71
fixed lines first and the TestoInfo lines last, byte for byte (Windows-1252,
CR LF): the keys English.lan has, in its order, then the keys new to it, in
the order of the folders' tables (src/*/*keys.h, src/app/widgets/appkeys.h).
Reports a key with no line in a file. Run after merging branches that each
added keys."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
TABLES = ["lang", "rights", "device", "register", "archive", "viewer", "settings", "ctl",
          "app/widgets/app"]
declared = []
for t in TABLES:
    header = root / "src" / (t + "keys.h" if "/" in t else f"{t}/{t}keys.h")
    declared += re.findall(r"\bX\((\w+),", header.read_text())
english = (root / "src/lang/Languages/English.lan").read_bytes().split(b"\r\n")[71:]
known = [line.split(b"=", 1)[0].decode("cp1252") for line in english]
keys = [k for k in known if k in declared] + [k for k in declared if k not in known]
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
