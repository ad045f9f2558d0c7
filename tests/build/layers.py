#!/usr/bin/env python3
"""Checks the layers that ARCHITECTURE.md draws against the includes of src/: each folder's files
include the project's headers only from the folders its row names (and from what those may use in
turn), and only src/app/view includes Qt. A row that no longer tells the truth fails here, and so
does an include that crosses a layer the wrong way.

    layers.py SOURCE_DIR
"""

import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([\w/]+)`(?:\s*\(([^)]*)\))?\s*\|[^|]*\|([^|]*)\|\s*$")
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:app/view|\w+)/)[^"]*"', re.M)
QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<Q", re.M)


def read_rows(map_text):
    """The table's rows: folder -> (the folders named in its last column, whether Qt is allowed)."""
    rows, aliases = {}, {}
    for line in map_text.splitlines():
        row = ROW.match(line)
        if not row:
            continue
        folder, alias, allowed = row.group(1), row.group(2), row.group(3)
        if alias:
            aliases[alias.strip()] = folder
        names = re.findall(r"`([\w/]+)`", allowed)
        rows[folder] = {
            "names": names,
            "above": "all of the above" in allowed,
            "aliases": [a for a in aliases if a in allowed],
            "qt": re.search(r"\bQt\b", allowed) is not None and "never Qt" not in allowed,
        }
    return rows, aliases


def allowed_folders(rows, aliases):
    """Each folder with everything it may include: itself, what its row names, and theirs."""
    order = list(rows)
    direct = {}
    for index, folder in enumerate(order):
        row = rows[folder]
        named = set(row["names"]) - {folder}
        named |= {aliases[a] for a in row["aliases"]}
        if row["above"]:
            named |= set(order[:index])
        # Names of targets in the row ("`tolvane` also `cli`") that are not folders count only
        # when they are folders.
        direct[folder] = {n for n in named if n in rows}
    closed = {}

    def close(folder, seen=()):
        if folder in closed:
            return closed[folder]
        if folder in seen:
            raise SystemExit("the layers form a cycle through %s" % folder)
        result = {folder}
        for other in direct[folder]:
            result |= close(other, seen + (folder,))
        closed[folder] = result
        return result

    for folder in order:
        close(folder)
    return closed


def folder_of(path, src, folders):
    relative = path.relative_to(src).as_posix()
    best = None
    for folder in folders:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    root = pathlib.Path(sys.argv[1])
    src = root / "src"
    rows, aliases = read_rows((root / "ARCHITECTURE.md").read_text(encoding="utf-8"))
    if len(rows) < 2:
        raise SystemExit("ARCHITECTURE.md: no table of the libraries found")
    may = allowed_folders(rows, aliases)
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = folder_of(path, src, rows)
        name = path.relative_to(root).as_posix()
        if folder is None:
            if path.parent != src:
                faults.append("%s: in no folder of the table" % name)
            continue
        text = path.read_text(encoding="utf-8")
        for included in PROJECT_INCLUDE.findall(text):
            target = included.rstrip("/")
            if target not in may[folder]:
                faults.append("%s includes from %s, which %s may not use" % (name, target, folder))
        if QT_INCLUDE.search(text) and not rows[folder]["qt"]:
            faults.append("%s includes Qt, which %s may not use" % (name, folder))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
