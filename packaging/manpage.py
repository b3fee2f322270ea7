#!/usr/bin/env python3
"""Writes a program's manual page from its own --help and a hand-written part.

    manpage.py --program PATH --version V --date YYYY-MM-DD --hand FILE.man
               --output NAME.1[.gz] [--help-argument --help]

The generated sections come from the --help text: the "Usage:" line is the
SYNOPSIS, the paragraphs before the first "Heading:" line the DESCRIPTION, and
each "Heading:" a section of its own (Commands -> COMMANDS, Options -> OPTIONS,
Exit codes -> EXIT STATUS). Two layouts of an entry are read: a term on its own
line with its text indented below it (vocard, vocardctl; an entry may hold
entries of its own), and a term with its text beside it, continued in the same
column (Qt's QCommandLineParser, vocard-sim). Every line of the help ends up in
the page, or the page is not written.

The hand-written part is roff, in sections (.SH NAME, .SH FILES, ...): NAME
comes first, a section the help also has is added after the generated text,
and the others follow in their order. A page ending in .gz is compressed as
Debian wants it (gzip -9, no name or time stamp), so that a build gives the same
bytes every time.
"""

import argparse
import gzip
import os
import re
import subprocess
import sys

SECTION_NAMES = {"Exit codes": "EXIT STATUS"}


class HelpError(Exception):
    pass


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def escape(text):
    """Plain text as roff: backslashes, hyphens (minus signs, so that an option
    copied from the page works), and a control character at a line's start."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


# A term's words: options in bold, the values a user puts in (DUMP.bin, N,
# <DIR>) in italics, the words typed as they are (commands, actions) in bold.
TOKEN = re.compile(r"(<[^>]+>|[A-Za-z0-9_.\-]+|[^A-Za-z0-9_.\-<]+)")


def term_roff(term):
    out = []
    for token in TOKEN.findall(term):
        if token.startswith("<"):
            out.append("\\fI" + escape(token[1:-1]) + "\\fR")
        elif re.fullmatch(r"[A-Z][A-Z0-9_]*(\.[a-z]+)?", token):
            out.append("\\fI" + escape(token) + "\\fR")
        elif re.fullmatch(r"[A-Za-z0-9_.\-]+", token):
            out.append("\\fB" + escape(token) + "\\fR")
        else:
            out.append(escape(token))
    return "".join(out)


class Entry:
    def __init__(self, term):
        self.term = term
        self.body = []  # paragraphs (str) and entries


def parse_block(lines):
    """Entries and paragraphs of lines that share one left margin (the
    margin's lines are terms or paragraph text; deeper lines belong to the
    term above them)."""
    items = []
    margin = min(indent_of(l) for l in lines)
    i = 0
    while i < len(lines):
        line = lines[i]
        depth = indent_of(line)
        if depth != margin:
            raise HelpError("unexpected indentation: %r" % line)
        text = line.strip()
        beside = re.match(r"(\S.*?)\s{2,}(\S.*)$", text)
        following = [j for j in range(i + 1, len(lines))]
        deeper = []
        for j in following:
            if indent_of(lines[j]) > margin:
                deeper.append(lines[j])
            else:
                break
        if beside:
            # Term and text on one line; the text goes on in its own column.
            column = margin + beside.start(2)
            entry = Entry(beside.group(1))
            for more in deeper:
                if indent_of(more) != column:
                    raise HelpError("a continued text out of its column: %r" % more)
            entry.body.append(" ".join([beside.group(2)] + [d.strip() for d in deeper]))
            items.append(entry)
        elif deeper:
            entry = Entry(text)
            entry.body = parse_block(deeper)
            items.append(entry)
        else:
            # Text at the margin: a paragraph runs until a term or the end.
            words = [text]
            i += 1
            while i < len(lines) and indent_of(lines[i]) == margin and not (
                i + 1 < len(lines) and indent_of(lines[i + 1]) > margin
            ):
                words.append(lines[i].strip())
                i += 1
            if items and isinstance(items[-1], str):
                raise HelpError("two paragraphs without a blank line: %r" % text)
            items.append(" ".join(words))
            continue
        i += 1 + len(deeper)
    return items


def parse_help(text, program):
    lines = text.rstrip("\n").split("\n")
    usage = re.match(r"Usage:\s+(\S+)\s*(.*)$", lines[0])
    if not usage:
        raise HelpError("the help does not start with Usage:")
    # Qt prints the path the program was started by.
    synopsis = usage.group(2).replace("[options]", "[OPTIONS]")
    if os.path.basename(usage.group(1)) != program:
        raise HelpError("the help is of %s, not of %s" % (usage.group(1), program))
    description, sections = [], []
    current = None
    paragraph = []
    for line in lines[1:] + [""]:
        if re.fullmatch(r"[A-Z][A-Za-z ]*:", line):
            current = (line[:-1], [])
            sections.append(current)
        elif current is None:
            if line.strip():
                paragraph.append(line.strip())
            elif paragraph:
                description.append(" ".join(paragraph))
                paragraph = []
        elif line.strip():
            current[1].append(line.rstrip())
    parsed = []
    for name, body in sections:
        if not body:
            raise HelpError("the section %s: is empty" % name)
        parsed.append((SECTION_NAMES.get(name, name.upper()), parse_block(body)))
    return synopsis, description, parsed


def roff_items(items, out):
    first = True
    for item in items:
        if isinstance(item, str):
            out.append(".IP" if not first else ".PP")
            out.append(escape(item))
        else:
            out.append(".TP")
            out.append(term_roff(item.term))
            texts = [b for b in item.body if isinstance(b, str)]
            entries = [b for b in item.body if not isinstance(b, str)]
            # The entry's own text first, then its entries, indented.
            for n, t in enumerate(texts):
                if n:
                    out.append(".IP")
                out.append(escape(t))
            if entries:
                out.append(".RS")
                roff_items(entries, out)
                out.append(".RE")
        first = False


def read_hand(path):
    """The hand-written sections, in their order: [(NAME, [roff lines])]."""
    sections = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            heading = re.match(r'\.SH\s+"?([^"]*)"?\s*$', line)
            if heading:
                sections.append((heading.group(1).upper(), []))
            elif sections:
                sections[-1][1].append(line)
            elif line.strip() and not line.startswith('.\\"'):
                raise HelpError("%s: text before the first .SH" % path)
    for _, body in sections:
        while body and not body[-1].strip():
            body.pop()
    return sections


def page(program, version, date, help_text, hand):
    synopsis, description, sections = parse_help(help_text, program)
    hand_by_name = dict(hand)
    if "NAME" not in hand_by_name:
        raise HelpError("the hand-written part has no NAME")
    out = [
        '.\\" Made by packaging/manpage.py from "%s --help"; do not edit.' % program,
        # No hyphenation, lines not stretched: options, paths and program names
        # stay whole and the spaces between them single.
        ".nr HY 0",
        '.TH %s 1 "%s" "Vocard %s" "User Commands"' % (escape(program.upper()), date, version),
        ".ad l",
        ".SH NAME",
        *hand_by_name["NAME"],
        ".SH SYNOPSIS",
        "\\fB%s\\fR %s" % (escape(program), term_roff(synopsis)),
        ".SH DESCRIPTION",
    ]
    for n, paragraph in enumerate(description):
        if n:
            out.append(".PP")
        out.append(escape(paragraph))
    if "DESCRIPTION" in hand_by_name:
        out += [".PP", *hand_by_name["DESCRIPTION"]]
    done = {"NAME", "SYNOPSIS", "DESCRIPTION"}
    for name, items in sections:
        out.append('.SH "%s"' % name)
        roff_items(items, out)
        if name in hand_by_name:
            out += [".PP", *hand_by_name[name]]
        done.add(name)
    for name, body in hand:
        if name not in done:
            out.append('.SH "%s"' % name)
            out += body
    return "\n".join(out) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--program", required=True, help="the program to run")
    p.add_argument("--help-argument", default="--help")
    p.add_argument("--version", required=True)
    p.add_argument("--date", required=True)
    p.add_argument("--hand", required=True, help="the hand-written sections (roff)")
    p.add_argument("--output", required=True)
    a = p.parse_args()

    env = dict(os.environ, LC_ALL="C.UTF-8", COLUMNS="80")
    run = subprocess.run([a.program, a.help_argument], capture_output=True, env=env)
    if run.returncode != 0:
        sys.exit("manpage.py: %s %s ended with %d: %s"
                 % (a.program, a.help_argument, run.returncode, run.stderr.decode(errors="replace")))
    name = os.path.basename(a.program)
    if name.endswith(".exe"):
        name = name[:-4]
    try:
        text = page(name, a.version, a.date, run.stdout.decode("utf-8"), read_hand(a.hand))
    except HelpError as e:
        sys.exit("manpage.py: %s: %s" % (name, e))
    data = text.encode("utf-8")
    tmp = a.output + ".tmp"
    if a.output.endswith(".gz"):
        with open(tmp, "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as z:
                z.write(data)
    else:
        with open(tmp, "wb") as f:
            f.write(data)
    os.replace(tmp, a.output)


if __name__ == "__main__":
    main()
