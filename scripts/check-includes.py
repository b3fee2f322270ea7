#!/usr/bin/env python3
"""Checks the source tree's #include lines against the CMake dependency lists.

Every library under src/ is declared in its folder's CMakeLists.txt, with
vocard_subsystem(NAME DEPENDS ... UI_DEPENDS ...) or add_library + target_link_libraries.
A file may include a header of its own library or of one its library depends on
(directly or through those); a dependency listed but never included is reported
too, and so is any cycle between libraries. Exits 1 on any finding.
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
SRC = os.path.join(ROOT, 'src')


def cmake_calls(text, name):
    """The argument lists of every call of `name` in text (comments stripped)."""
    text = re.sub(r'#[^\n]*', '', text)
    out = []
    for m in re.finditer(r'\b' + name + r'\s*\(', text):
        depth, i = 1, m.end()
        while depth:
            depth += {'(': 1, ')': -1}.get(text[i], 0)
            i += 1
        out.append(text[m.end():i - 1].split())
    return out


def libraries():
    """{library: set of vocard_* libraries it links}, and {folder key: library}."""
    deps, owner = {}, {}
    for sub in sorted(os.listdir(SRC)):
        cml = os.path.join(SRC, sub, 'CMakeLists.txt')
        if not os.path.isfile(cml):
            continue
        text = open(cml, encoding='utf-8').read()
        for args in cmake_calls(text, 'vocard_subsystem'):
            name, words = args[0], args[1:]
            section, core, ui, ui_only = None, set(), set(), False
            for w in words:
                if w == 'UI_ONLY':
                    ui_only = True
                elif w in ('DEPENDS', 'UI_DEPENDS', 'EXCLUDE', 'EXTRA'):
                    section = w
                elif section == 'DEPENDS':
                    core.add(w)
                elif section == 'UI_DEPENDS':
                    ui.add(w)
            lib = 'vocard_' + name
            if not ui_only:
                deps[lib] = {d for d in core if d.startswith('vocard_')}
                owner[(name, 'core')] = lib
            if os.path.isdir(os.path.join(SRC, sub, 'widgets')):
                own = set() if ui_only else {lib}
                deps[lib + '_ui'] = own | {d for d in ui if d.startswith('vocard_')}
                owner[(name, 'ui')] = lib + '_ui'
        for args in cmake_calls(text, 'add_library'):
            lib = args[0]
            if lib.startswith('vocard_') and lib not in deps:
                deps[lib] = set()
                owner.setdefault((sub, 'core'), lib)
                # Files named one by one belong to this library wherever they sit.
                for a in args[1:]:
                    if a.endswith(('.cpp', '.h')) and '$' not in a:
                        owner[('file', sub + '/' + a)] = lib
        for args in cmake_calls(text, 'target_link_libraries'):
            if args[0] in deps:
                deps[args[0]] |= {d for d in args[1:] if d.startswith('vocard_')}
    # tools/ holds no product library, but the window links the maintainers'
    # controls (tools/lang): which library each named file belongs to, so that
    # an include of one is checked as well.
    for folder, _, files in os.walk(os.path.join(ROOT, 'tools')):
        if 'CMakeLists.txt' not in files:
            continue
        rel = os.path.relpath(folder, ROOT).replace(os.sep, '/')
        text = open(os.path.join(folder, 'CMakeLists.txt'), encoding='utf-8').read()
        for args in cmake_calls(text, 'add_library'):
            for a in args[1:]:
                if args[0].startswith('vocard_') and a.endswith(('.cpp', '.h')) and '$' not in a:
                    owner[('file', rel + '/' + a)] = args[0]
    return deps, owner


def library_of(rel, owner):
    """The library a path below src/ belongs to, or None (programs, generated files)."""
    if ('file', rel) in owner:
        return owner[('file', rel)]
    parts = rel.split('/')
    if len(parts) < 2:
        return None
    kind = 'ui' if len(parts) > 2 and parts[1] == 'widgets' else 'core'
    return owner.get((parts[0], kind))


def closure(lib, deps):
    seen, todo = set(), [lib]
    while todo:
        for d in deps.get(todo.pop(), ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def cycles(graph):
    found, state = [], {}

    def visit(n, path):
        state[n] = 1
        for d in sorted(graph.get(n, ())):
            if state.get(d) == 1:
                found.append(path[path.index(d):] + [d])
            elif d not in state:
                visit(d, path + [d])
        state[n] = 2

    for n in sorted(graph):
        if n not in state:
            visit(n, [n])
    return found


# The layers the dependency lists must keep, whatever they say: the record
# format is the ground floor (it links nothing of ours), and the archive stores
# decoded records without reaching the line or the download for them.
GROUND = {'vocard_base', 'vocard_record'}
NEVER_BELOW = {'vocard_archive': {'vocard_device', 'vocard_register'}}


def layer_problems(deps):
    out = []
    for lib in sorted(GROUND & deps.keys()):
        for d in sorted(deps[lib]):
            if not d.startswith(lib + '_'):
                out.append(f'{lib} is a ground-floor library but links {d}')
    for lib, banned in sorted(NEVER_BELOW.items()):
        for d in sorted(closure(lib, deps) & banned):
            out.append(f'{lib} reaches {d}, which it must not depend on')
    return out


def main():
    deps, owner = libraries()
    problems = layer_problems(deps)
    used = {lib: set() for lib in deps}
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
    for folder, _, files in os.walk(SRC):
        for f in sorted(files):
            # main.cpp is a program's own entry point, outside every library.
            if not f.endswith(('.cpp', '.h')) or f == 'main.cpp':
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, SRC).replace(os.sep, '/')
            lib = library_of(rel, owner)
            if lib is None:
                continue
            reach = closure(lib, deps)
            for m in include.finditer(open(path, encoding='utf-8', errors='replace').read()):
                target = m.group(1)
                if '/' not in target:
                    continue  # beside the file: its own library
                other = library_of(target, owner)
                if other is None or other == lib:
                    continue
                used[lib].add(other)
                if other not in reach:
                    problems.append(f'src/{rel}: includes "{target}" of {other}, '
                                    f'which {lib} does not link')
    for lib, listed in sorted(deps.items()):
        for d in sorted(listed):
            needed = used[lib] | set().union(*(closure(u, deps) | {u} for u in used[lib])) if used[lib] else set()
            if d not in used[lib] and d not in needed and not d.startswith(lib + '_'):
                problems.append(f'{lib} links {d} but includes nothing of it')
    include_graph = {lib: used[lib] for lib in deps}
    for c in cycles(deps) + cycles(include_graph):
        problems.append('cycle between libraries: ' + ' -> '.join(c))
    for p in sorted(set(problems)):
        print(p)
    if problems:
        print(f'{len(set(problems))} problem(s) in the include graph', file=sys.stderr)
        return 1
    print(f'include graph: {len(deps)} libraries, every include linked, no cycle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
