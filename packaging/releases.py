#!/usr/bin/env python3
"""Reads the release notes (docs/release-notes.md) for the package.

    releases.py NOTES newest --version V
        prints the date of the newest release, after checking that it is V
    releases.py NOTES debian-changelog --revision R --maintainer "NAME <MAIL>" --output F.gz
        the Debian changelog, gzip -9 without name or time stamp
    releases.py NOTES metainfo --template T --output F
        the AppStream metadata T with its @RELEASES@ line replaced

A release is a "## VERSION (YYYY-MM-DD)" heading followed by "- " items; an
item goes on over the lines indented under it.
"""

import argparse
import datetime
import gzip
import os
import re
import sys
import textwrap
from xml.sax.saxutils import escape


class NotesError(Exception):
    pass


def read_notes(path):
    releases = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        heading = re.match(r"## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$", line)
        if heading:
            date = datetime.date.fromisoformat(heading.group(2))
            releases.append({"version": heading.group(1), "date": date, "items": []})
        elif line.startswith("## "):
            raise NotesError("%s:%d: a release heading is ## VERSION (YYYY-MM-DD)" % (path, number))
        elif not releases:
            continue
        elif line.startswith("- "):
            releases[-1]["items"].append(line[2:].strip())
        elif line.startswith("  ") and line.strip() and releases[-1]["items"]:
            releases[-1]["items"][-1] += " " + line.strip()
        elif line.strip():
            raise NotesError("%s:%d: neither an item nor its continuation" % (path, number))
    if not releases:
        raise NotesError("%s: no release" % path)
    for r in releases:
        if not r["items"]:
            raise NotesError("%s: release %s has no items" % (path, r["version"]))
    return releases


def plain(text):
    """An item as plain text: Markdown's code marks left out."""
    return text.replace("`", "")


def debian_changelog(releases, revision, maintainer):
    out = []
    for r in releases:
        out.append("vocard (%s-%s) unstable; urgency=medium" % (r["version"], revision))
        out.append("")
        for item in r["items"]:
            out += textwrap.wrap(plain(item), width=78, initial_indent="  * ",
                                 subsequent_indent="    ", break_on_hyphens=False)
        out.append("")
        # Noon UTC: the same date in every time zone.
        when = datetime.datetime.combine(r["date"], datetime.time(12), datetime.timezone.utc)
        out.append(" -- %s  %s" % (maintainer, when.strftime("%a, %d %b %Y %H:%M:%S +0000")))
        out.append("")
    return "\n".join(out)


def metainfo_releases(releases):
    out = ["  <releases>"]
    for r in releases:
        out.append('    <release version="%s" date="%s">' % (r["version"], r["date"].isoformat()))
        out.append("      <description>")
        out.append("        <ul>")
        for item in r["items"]:
            out.append("          <li>%s</li>" % escape(plain(item)))
        out.append("        </ul>")
        out.append("      </description>")
        out.append("    </release>")
    out.append("  </releases>")
    return "\n".join(out)


def write(path, data, compress=False):
    tmp = path + ".tmp"
    with open(tmp, "wb") as raw:
        if compress:
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as z:
                z.write(data)
        else:
            raw.write(data)
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("notes")
    sub = p.add_subparsers(dest="what", required=True)
    newest = sub.add_parser("newest")
    newest.add_argument("--version", required=True)
    changelog = sub.add_parser("debian-changelog")
    changelog.add_argument("--revision", required=True)
    changelog.add_argument("--maintainer", required=True)
    changelog.add_argument("--output", required=True)
    metainfo = sub.add_parser("metainfo")
    metainfo.add_argument("--template", required=True)
    metainfo.add_argument("--output", required=True)
    a = p.parse_args()

    # Locale-independent day and month names in the changelog.
    os.environ["LC_ALL"] = "C"
    try:
        releases = read_notes(a.notes)
    except (NotesError, ValueError) as e:
        sys.exit("releases.py: %s" % e)
    if a.what == "newest":
        if releases[0]["version"] != a.version:
            sys.exit("releases.py: the newest release of %s is %s, the program's version is %s:"
                     " write the notes of %s" % (a.notes, releases[0]["version"], a.version, a.version))
        print(releases[0]["date"].isoformat())
    elif a.what == "debian-changelog":
        text = debian_changelog(releases, a.revision, a.maintainer)
        write(a.output, text.encode("utf-8"), compress=True)
    else:
        with open(a.template, encoding="utf-8") as f:
            template = f.read()
        if template.count("@RELEASES@") != 1:
            sys.exit("releases.py: %s needs one @RELEASES@ line" % a.template)
        text = re.sub(r"[ \t]*@RELEASES@", lambda _: metainfo_releases(releases), template)
        write(a.output, text.encode("utf-8"))


if __name__ == "__main__":
    main()
