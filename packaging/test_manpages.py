#!/usr/bin/env python3
"""The manual pages: the generator reads both layouts of --help and refuses
text it would misplace; the built pages format without a warning and show every
option and command of their program's --help.

    test_manpages.py MAN_DIR PROGRAM...
"""

import os
import re
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manpage  # noqa: E402

HAND = [("NAME", ["prog \\- a test"])]

OURS = """Usage: prog COMMAND [OPTIONS]

Does things.
Over two lines.

Commands:
  archive import DUMP.bin | export OUT.csv
      The archive.
      prog archive import DUMP.bin --year YEAR
          Adds a dump.
      --year YEAR
          The year.
  ports
      Lists the ports.

Exit codes:
  0  success
  10  a longer text that goes
      on here
"""

QT = """Usage: /some/where/prog [options]
Behaves as a device.

Options:
  -h, --help         Show this help.
  --app-dir <DIR>    The application folder, a text
                     over two lines.
"""


def rendered(roff, width=200):
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-"], input=roff.encode(),
                         capture_output=True, env=dict(os.environ, MANWIDTH=str(width),
                                                       LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING=""))
    return run.stdout.decode(), run.stderr.decode()


class Generator(unittest.TestCase):
    def test_layouts(self):
        for help_text, shown in [
            (OURS, ["prog archive import DUMP.bin --year YEAR", "Adds a dump.", "--year YEAR",
                    "The year.", "Lists the ports.", "Does things. Over two lines.",
                    "a longer text that goes on here", "EXIT STATUS"]),
            (QT, ["prog [OPTIONS]", "-h, --help", "--app-dir DIR",
                  "The application folder, a text over two lines.", "Behaves as a device."]),
        ]:
            with self.subTest(help_text.split("\n")[0]):
                text, warnings = rendered(manpage.page("prog", "1.0", "2026-01-01", help_text, HAND))
                self.assertEqual(warnings, "")
                flat = re.sub(r"\s+", " ", text)
                for s in shown:
                    self.assertIn(s, flat)

    def test_refuses_what_it_would_misplace(self):
        for name, help_text in [
            ("text out of its column", QT.replace("                     over", "                over")),
            ("exit code text out of its column", OURS.replace("      on here", "     on here")),
            ("another program's help", OURS.replace("Usage: prog", "Usage: other")),
            ("no usage line", OURS.split("\n", 1)[1]),
            ("an empty section", OURS.replace("Exit codes:", "Notes:\nExit codes:")),
        ]:
            with self.subTest(name), self.assertRaises(manpage.HelpError):
                manpage.page("prog", "1.0", "2026-01-01", help_text, HAND)

    def test_roff_characters_are_escaped(self):
        roff = manpage.page("prog", "1.0", "2026-01-01",
                            OURS.replace("Lists the ports.", ".starts with a dot, a \\\\.\\COM12 path"),
                            HAND)
        text, warnings = rendered(roff)
        self.assertEqual(warnings, "")
        self.assertIn(".starts with a dot, a \\\\.\\COM12 path", text)


class BuiltPages(unittest.TestCase):
    man_dir = None
    programs = []

    def test_every_option_and_command(self):
        for program in self.programs:
            name = os.path.basename(program)
            with self.subTest(name):
                with open(os.path.join(self.man_dir, name + ".1.gz"), "rb") as f:
                    roff = zlib.decompress(f.read(), 16 + zlib.MAX_WBITS).decode()
                text, warnings = rendered(roff, width=80)
                self.assertEqual(warnings, "", name)
                help_text = subprocess.run([program, "--help"], capture_output=True,
                                           check=True).stdout.decode()
                flat = re.sub(r"\s+", " ", text)
                for option in set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", help_text)):
                    self.assertRegex(flat, r"(?<![\w-])%s\b" % re.escape(option), name)
                for command in re.findall(r"^  ([a-z][a-z-]+)(?: |$)", help_text, re.M):
                    self.assertIn(command, flat, name)


if __name__ == "__main__":
    BuiltPages.man_dir = sys.argv[1]
    BuiltPages.programs = sys.argv[2:]
    unittest.main(argv=[sys.argv[0]])
