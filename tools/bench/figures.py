#!/usr/bin/env python3
"""Reads what the benches printed, prints each figure beside its goal and the
value last recorded, and marks a regression: over its goal, or more than 1.5
times the recorded value. With --record, the figures of this run replace the
recorded ones of the same mode in the figures file.

  figures.py --mode quick|full --results FOLDER [--record] [--figures FILE]

FOLDER holds one NAME.txt per bench run: its first line "load L", then what
the bench printed. A figure is a line's first time (a number and "ms" or
"s"), or a ratio or share where the line names one; its key is the bench's
name and the line's words before it, digits turned to "N", so that the same
figure keeps its key at every size.
"""
import argparse
import datetime
import os
import platform
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_FILE = os.path.join(HERE, 'figures.txt')

# Goals: (bench name pattern, key pattern, most allowed, unit). Keys are
# matched from their start after the bench's name.
GOALS = [
    ('viewer', r'first opening, first rows shown', 100, 'ms'),
    ('viewer', r'\.\.\. the archive prepared', 10000, 'ms'),
    ('viewer', r'window open, first rows shown', 100, 'ms'),
    ('viewer', r'\.\.\. then its totals and charts', 1000, 'ms'),
    ('viewer', r'filter: ', 300, 'ms'),
    ('viewer', r'sort: ', 300, 'ms'),
    ('viewer', r'scroll: N steps to the end of N rows: longest step', 300, 'ms'),
    ('viewer', r'PDF report of a month, N calls, N alerts', 1000, 'ms'),
    ('viewer', r'PDF report of every period', 3000, 'ms'),
    ('archive', r'import of N records \(new series\)', 10, 's'),
    ('archive', r'\.\.\. with the default rules / no rule firing', 1.3, 'x'),
    ('viewer', r'alerts on disk beside the calls', 25, '%'),
    ('alerts', r'recheck of every call', 5, 's'),
    ('alerts', r'the same recheck again', 5, 's'),
    ('alerts', r'the rules alone on', 0.1, 's'),
    ('retention', r'retention applied', 10, 's'),
    ('collect', r'N devices side by side / the slowest single device', 1.3, 'x'),
    ('retention', r'in N steps of N ids; the longest', 1.5, 's'),
    ('archive', r'alerts on disk beside the calls', 25, '%'),
    # Old downloads: a folder of 100 files against the same calls as one dump.
    ('legacy', r'\.\.\. folder of N files / one dump of the same calls', 1.5, 'x'),
    # The window's event loop while its download waits for a held archive,
    # on either database.
    ('window', r'window download, archive held N seconds: longest stall', 100, 'ms'),
]
# The window on a server with 10^7 calls of 50 devices (scripts/bench.sh
# --scale): every figure the operator waits for under 300 ms, the first rows
# under 150 ms. The same figures through a link of 20 ms a round trip are
# printed and recorded.
SCALE_GOALS = [
    (r'first opening, first rows shown', 150, 'ms'),
    (r'window open, first rows shown', 150, 'ms'),
    (r'\.\.\. then its totals and charts', 300, 'ms'),
    (r'filter: ', 300, 'ms'),
    (r'sort: ', 300, 'ms'),
    (r'scroll: N steps to the end of N rows: longest step', 300, 'ms'),
    (r"itemised report of one device's month, its calls read", 300, 'ms'),
]
SCALE_BENCH = 'viewer-pg-scale'
# Where a server's figures have goals of their own (the issue on scale sets
# them); until then they are printed and recorded, and only a change of 1.5
# times is marked.
SERVER_BENCHES = re.compile(r'-pg($|-)')
# The goals a server's figures have so far.
SERVER_GOALS = [
    ('archive-pg', r'import of N records \(new series\)', 10, 's'),
    # Fifty sites importing a night's calls at once, every call once.
    ('sites-pg', r'N sites importing N new calls each at once', 60, 's'),
]

NUMBER = r'(\d+(?:\.\d+)?)'


def figures_of(name, text):
    """[(key, value, unit)] of one bench's output."""
    out = []
    seen = set()
    for line in text.splitlines():
        if line.startswith('load ') or not line.strip():
            continue
        m = re.search(NUMBER + r'\s*(ms|s)\b', line)
        unit = None
        if re.search(r'/ no rule firing:\s*' + NUMBER, line):
            m = re.search(r'/ no rule firing:\s*' + NUMBER, line)
            unit = 'x'
        elif re.search(r'/ one dump of the same calls:\s*' + NUMBER, line):
            m = re.search(r'/ one dump of the same calls:\s*' + NUMBER, line)
            unit = 'x'
        elif re.search(r'/ the slowest single device:\s*' + NUMBER, line):
            m = re.search(r'/ the slowest single device:\s*' + NUMBER, line)
            unit = 'x'
        elif re.search(r'\(' + NUMBER + r' %\)', line) and 'disk' in line:
            m = re.search(r'\(' + NUMBER + r' %\)', line)
            unit = '%'
        if not m:
            continue
        label = line[:m.start()] if unit else line[:m.start(1)]
        if unit == '%':
            label = line[:line.index(':')]
        label = re.sub(r'\d+', 'N', label)
        label = re.sub(r'[\s:]+$', '', label.strip())
        label = re.sub(r'\s+', ' ', label)
        if unit == 'x':
            label = label + (' / the slowest single device' if 'slowest single' in line
                             else ' / one dump of the same calls' if 'one dump of the same' in line
                             else ' / no rule firing')
        value = float(m.group(1))
        unit = unit or m.group(2)
        key = name + ': ' + label
        # The same words twice (a figure per pass): numbered.
        base, n = key, 2
        while key in seen:
            key = '%s (%d)' % (base, n)
            n += 1
        seen.add(key)
        out.append((key, value, unit))
    return out


def goal_of(key, unit):
    bench, _, label = key.partition(': ')
    if bench == SCALE_BENCH:
        for pattern, most, goal_unit in SCALE_GOALS:
            if re.match(pattern, label) and goal_unit == unit:
                return most
        return None
    # Only the window's stall and the server's own goals apply there.
    if SERVER_BENCHES.search(bench) and not bench.startswith('window'):
        for b, pattern, most, goal_unit in SERVER_GOALS:
            if bench == b and re.match(pattern, label) and goal_unit == unit:
                return most
        return None
    for b, pattern, most, goal_unit in GOALS:
        if bench.startswith(b) and re.match(pattern, label):
            if goal_unit == unit:
                return most
            if goal_unit == 'ms' and unit == 's':
                return most / 1000
            if goal_unit == 's' and unit == 'ms':
                return most * 1000
    return None


def read_recorded(path):
    """{(mode, key): (value, unit, date, load)}"""
    out = {}
    if not os.path.exists(path):
        return out
    for line in open(path, encoding='utf-8'):
        if line.startswith('#') or not line.strip():
            continue
        parts = line.rstrip('\n').split('\t')
        if len(parts) < 6:
            continue
        mode, key, value, unit, date, load = parts[:6]
        out[(mode, key)] = (float(value), unit, date, load)
    return out


def machine():
    cpu = ''
    try:
        for line in open('/proc/cpuinfo'):
            if line.startswith('model name'):
                cpu = line.split(':', 1)[1].strip()
                break
    except OSError:
        pass
    return '%d cores %s, %s' % (os.cpu_count() or 0, cpu, platform.platform(terse=True))


def build_text():
    try:
        gxx = subprocess.run(['g++', '--version'], capture_output=True, text=True).stdout
        return 'Release, ' + gxx.splitlines()[0]
    except (OSError, IndexError):
        return 'Release'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--mode', required=True)
    ap.add_argument('--results', required=True)
    ap.add_argument('--record', action='store_true')
    ap.add_argument('--figures', default=DEFAULT_FILE)
    args = ap.parse_args()

    recorded = read_recorded(args.figures)
    rows = []
    loads = {}
    for fname in sorted(os.listdir(args.results)):
        if not fname.endswith('.txt'):
            continue
        name = fname[:-4]
        text = open(os.path.join(args.results, fname), encoding='utf-8', errors='replace').read()
        m = re.match(r'load (\S+)', text)
        loads[name] = m.group(1) if m else '?'
        for key, value, unit in figures_of(name, text):
            rows.append((key, value, unit, loads[name]))

    regressions = 0
    width = max([len(r[0]) for r in rows] + [10])
    print('%-*s %12s %10s %12s  %s' % (width, 'figure (' + args.mode + ')', 'now', 'goal',
                                        'recorded', 'load'))
    for key, value, unit, load in rows:
        goal = goal_of(key, unit)
        before = recorded.get((args.mode, key))
        mark = ''
        if goal is not None and value > goal:
            mark = 'OVER GOAL'
        elif before and before[1] == unit and before[0] > 0 and value > 1.5 * before[0] \
                and value - before[0] > (5 if unit == 'ms' else 0.005):
            mark = 'REGRESSION (x%.1f)' % (value / before[0])
        if mark:
            regressions += 1
        print('%-*s %9g %-2s %10s %12s  %-5s %s' % (
            width, key, value, unit, '' if goal is None else '< %g' % goal,
            '' if not before else '%g (%s)' % (before[0], before[2]), load, mark))
    print('%d figures, %d over their goal or regressed' % (len(rows), regressions))

    if args.record:
        today = datetime.date.today().isoformat()
        keep = [l for l in (open(args.figures, encoding='utf-8').read().splitlines()
                            if os.path.exists(args.figures) else [])
                if l.startswith('#') is False and l.strip() and l.split('\t')[0] != args.mode]
        header = [
            '# Recorded bench figures: scripts/bench.sh compares each run with these.',
            '# mode, figure, value, unit, date, load when its bench started, build, machine',
        ]
        lines = header + keep + ['\t'.join([args.mode, key, '%g' % value, unit, today, load,
                                            build_text(), machine()])
                                 for key, value, unit, load in rows]
        tmp = args.figures + '.tmp'
        with open(tmp, 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')
        os.replace(tmp, args.figures)
        print('recorded in ' + os.path.relpath(args.figures))
    return 1 if regressions else 0


if __name__ == '__main__':
    sys.exit(main())
