#!/usr/bin/env python3
"""Checks the include lines of Korvane's folders against their levels.

The levels are those of the table under "Folders and their rule" in
docs/ARCHITECTURE.md: each row gives a level and its folders. A .h or .cpp file
of a folder may include, as "folder/Header.h", its own folder's headers and
those of folders at a lower level, and nothing else. The folders, joined by
their includes, must hold no cycle.

usage: scripts/check-layers.py [source root]
Exits 0 when everything keeps to the levels, 1 on any include across them or
any cycle, 2 when the table cannot be read.
"""

import re
import sys
from pathlib import Path

TABLE_FILE = Path("docs/ARCHITECTURE.md")
TABLE_HEADING = "## Folders and their rule"
# Programs built on top of the libraries; they are not layers themselves.
OUTSIDE = {"tests", "bench", "tools", "fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_levels(root):
    """The level of every folder, as the table declares it."""
    levels = {}
    in_section = False
    for line in (root / TABLE_FILE).read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_section = line.strip() == TABLE_HEADING
            continue
        if not in_section or not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip("|").split("|")]
        if len(cells) < 2 or not cells[0].isdigit():
            continue  # the header row and the rule under it
        for folder in re.findall(r"`([A-Za-z0-9_]+)/`", cells[1]):
            levels[folder] = int(cells[0])
    return levels


def source_folders(root):
    """The top-level folders holding C++ sources, other than build trees and OUTSIDE."""
    folders = set()
    for entry in root.iterdir():
        if not entry.is_dir() or entry.name.startswith(".") or entry.name.startswith("build"):
            continue
        if entry.name in OUTSIDE:
            continue
        if any(entry.rglob("*.h")) or any(entry.rglob("*.cpp")):
            folders.add(entry.name)
    return folders


def find_cycle(edges, folders):
    """One cycle of the folder graph as a list of folders (first == last), or None."""
    state = {}
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for used in sorted(edges.get(folder, {})):
            if state.get(used) == "open":
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used)
                if found:
                    return found
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(folders):
        if folder not in state:
            found = visit(folder)
            if found:
                return found
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    levels = read_levels(root)
    if not levels:
        print(f"check-layers: no levels found under '{TABLE_HEADING}' in {TABLE_FILE}")
        return 2

    problems = []
    folders = source_folders(root)
    for folder in sorted(folders - levels.keys()):
        problems.append(f"{folder}/: holds sources but has no level in {TABLE_FILE}")

    # edges[a][b]: the first place folder a includes folder b
    edges = {}
    files = lines = 0
    for folder in sorted(folders & levels.keys()):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            files += 1
            where_file = path.relative_to(root).as_posix()
            for number, text in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                lines += 1
                header = match.group(1)
                where = f"{where_file}:{number}"
                if header.startswith("."):
                    problems.append(f'{where}: includes "{header}" by a relative path; write it as folder/Header.h')
                    continue
                if "/" not in header:
                    continue  # generated beside the source (moc output)
                used = header.split("/", 1)[0]
                if used == folder:
                    continue
                if used in OUTSIDE:
                    problems.append(f'{where}: includes "{header}": {used}/ lies outside the layers')
                    continue
                if used not in levels:
                    problems.append(f'{where}: includes "{header}": {used}/ has no level in {TABLE_FILE}')
                    continue
                edges.setdefault(folder, {}).setdefault(used, where)
                if levels[used] >= levels[folder]:
                    problems.append(f'{where}: includes "{header}": {folder}/ (level {levels[folder]}) may use '
                                    f'only folders below its level, not {used}/ (level {levels[used]})')

    cycle = find_cycle(edges, levels.keys())
    if cycle:
        steps = [f"  {a}/ -> {b}/ ({edges[a][b]})" for a, b in zip(cycle, cycle[1:])]
        problems.append("folder cycle " + " -> ".join(f"{f}/" for f in cycle) + ":\n" + "\n".join(steps))

    print(f"check-layers: {len(levels)} folders on {len(set(levels.values()))} levels ({TABLE_FILE}), "
          f"{lines} include lines in {files} files")
    for level in sorted(set(levels.values())):
        for folder in sorted(f for f in levels if levels[f] == level):
            uses = ", ".join(sorted(edges.get(folder, {}))) or "-"
            print(f"  {level} {folder + '/':14} uses {uses}")
    if problems:
        print(f"FAILED: {len(problems)} problem(s)")
        for problem in problems:
            print(problem)
        return 1
    print("OK: every include goes to a lower level; no folder cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
