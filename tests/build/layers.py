#!/usr/bin/env python3
"""Checks the layers that ARCHITECTURE.md draws against the code of src/: each folder's files
include the project's headers only from the folders its row names (and from what those may use in
turn); they include system headers, and their targets link libraries, only of the kinds its row
names (POSIX, Linux, sockets, xcb, Xau, Qt; the standard library is every layer's); a file that
reads the kernel's /proc is using Linux. A row that no longer tells the truth fails here, and so
does an include or a link that crosses a layer the wrong way.

    layers.py SOURCE_DIR [LINKS]

LINKS is the build's list of its targets (tests/build/links.cmake writes it): each on a line, as
its name, its type, its folder from the top of the sources, its sources and the libraries it
links, tab-separated, the lists separated by "|". Without it, only the includes are checked.
"""

import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([\w/]+)`(?:\s*\(([^)]*)\))?\s*\|([^|]*)\|([^|]*)\|\s*$")
# The folder of an include: a room of src/app (app/view, app/session) or a top folder; a file
# deeper in a room (app/view/spoken) is of that room.
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:app/\w+|\w+)/)[^"]*"', re.M)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.M)
PROC = re.compile(r'"/proc/')

# What a row may name beyond the project's folders, and how a system header shows its kind. The
# standard library (<string>, <cerrno>, ...) is every layer's; a header of no kind here fails until
# it is given one.
KINDS = ("POSIX", "Linux", "sockets", "xcb", "Xau", "Qt")
HEADER_KINDS = (
    ("sockets", re.compile(r"^(sys/socket|sys/un|netdb|netinet/\w+|arpa/\w+)\.h$")),
    ("Linux", re.compile(r"^(linux/[\w/]+|sys/(vfs|xattr|file|epoll|inotify|prctl|syscall|"
                         r"signalfd|eventfd|timerfd))\.h$")),
    ("POSIX", re.compile(r"^(unistd|fcntl|dirent|signal|poll|pthread|semaphore|spawn|termios|"
                         r"sys/(stat|types|resource|wait|time|uio|mman|select|statvfs))\.h$")),
    ("xcb", re.compile(r"^xcb/")),
    ("Xau", re.compile(r"^X11/Xauth\.h$")),
    ("Qt", re.compile(r"^(Q|qt|qpa/)")),
)
STANDARD_HEADER = re.compile(r"^[a-z_]+$")
# Libraries by the name CMake or the linker knows them by.
LIBRARY_KINDS = (
    ("Qt", re.compile(r"^(Qt6?::|Qt6)")),
    ("xcb", re.compile(r"^(X11::xcb\w*|xcb\w*)$")),
    ("Xau", re.compile(r"^(X11::Xau|Xau)$")),
    ("POSIX", re.compile(r"^(Threads::Threads|pthread|rt)$")),
)


def kinds_in(text):
    """The kinds a row's column allows: named, and not after a "never"."""
    allowed = text.split("never")[0]
    return {kind for kind in KINDS if re.search(r"\b%s\b" % re.escape(kind), allowed)}


def read_rows(map_text):
    """The table's rows: folder -> the folders and targets named in its last column, whether it
    takes all of the above, the aliases it names, the kinds it may use, and its own targets."""
    rows, aliases = {}, {}
    for line in map_text.splitlines():
        row = ROW.match(line)
        if not row:
            continue
        folder, alias, targets, allowed = row.groups()
        if alias:
            aliases[alias.strip()] = folder
        rows[folder] = {
            "names": re.findall(r"`([\w/]+)`", allowed),
            "above": "all of the above" in allowed,
            "aliases": [a for a in aliases if a in allowed],
            "kinds": kinds_in(allowed),
            "targets": re.findall(r"`([\w/]+)`", targets),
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


def folder_of(relative, folders):
    best = None
    for folder in folders:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def header_kind(header):
    if STANDARD_HEADER.match(header):
        return "the standard library"
    for kind, pattern in HEADER_KINDS:
        if pattern.match(header):
            return kind
    return None


def check_sources(root, rows, may):
    faults = []
    src = root / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = folder_of(path.relative_to(src).as_posix(), rows)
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
        for header in SYSTEM_INCLUDE.findall(text):
            kind = header_kind(header)
            if kind is None:
                faults.append("%s includes <%s>, of no kind that layers.py knows: give it one "
                              "there, and name it in the row of %s" % (name, header, folder))
            elif kind != "the standard library" and kind not in rows[folder]["kinds"]:
                faults.append("%s includes <%s> (%s), which %s may not use"
                              % (name, header, kind, folder))
        if PROC.search(text) and "Linux" not in rows[folder]["kinds"]:
            faults.append("%s reads /proc (Linux), which %s may not use" % (name, folder))
    return faults


def read_links(path):
    targets = {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip():
            continue
        name, kind, source_dir, sources, links = (line.split("\t") + [""] * 5)[:5]
        targets[name] = {
            "type": kind,
            "dir": source_dir,
            "sources": [s for s in sources.split("|") if s],
            "links": [item for item in links.split("|") if item],
        }
    return targets


def target_folder(target, root, rows):
    """The folder of the table whose files the target compiles; none for one of generated files."""
    folders = set()
    for source in target["sources"]:
        path = pathlib.Path(source)
        path = path if path.is_absolute() else root / target["dir"] / path
        try:
            relative = path.resolve().relative_to((root / "src").resolve()).as_posix()
        except ValueError:
            continue  # made in the build folder
        folders.add(folder_of(relative, rows))
    return folders


# The generator expressions a link may be wrapped in, which CMake leaves as they are here.
WRAPPED = re.compile(r"^\$<(TARGET_NAME_IF_EXISTS|LINK_ONLY|BUILD_INTERFACE):(.*)>$")


def library_name(item):
    """A linked item as a name: a CMake target as it is, -lfoo or a library file as foo."""
    if "::" in item:
        return item
    item = item.removeprefix("-l")
    base = pathlib.PurePath(item).name
    match = re.match(r"^lib(.+?)\.(so|a)(\..*)?$", base)
    return match.group(1) if match else base


def check_links(root, rows, may, targets):
    faults = []
    target_rows = {}
    for folder, row in rows.items():
        for name in row["targets"]:
            target_rows[name] = folder
            if name not in targets:
                faults.append("ARCHITECTURE.md: the row of %s names `%s`, which the build does "
                              "not make" % (folder, name))
    folders_of = {}
    for name, target in targets.items():
        found = target_folder(target, root, rows) - {None}
        if len(found) > 1:
            faults.append("%s compiles files of %s: one layer a target"
                          % (name, ", ".join(sorted(found))))
        folders_of[name] = next(iter(found)) if len(found) == 1 else None
        if name in target_rows and folders_of[name] not in (None, target_rows[name]):
            faults.append("%s is in the row of %s but compiles files of %s"
                          % (name, target_rows[name], folders_of[name]))

    def linked(name, seen):
        """What a target links, through the interface libraries that carry no code of their
        own (flags, or a set of libraries) to what they carry."""
        for item in targets[name]["links"]:
            while WRAPPED.match(item):
                item = WRAPPED.match(item).group(2)
            if item in targets and targets[item]["type"] == "INTERFACE_LIBRARY":
                if item not in seen:
                    yield from linked(item, seen | {item})
            else:
                yield item

    for name, target in sorted(targets.items()):
        folder = folders_of[name]
        if folder is None or target["type"] == "INTERFACE_LIBRARY":
            continue
        row = rows[folder]
        for item in linked(name, {name}):
            if item in targets:
                other = folders_of[item]
                if other in may[folder] or item in row["names"]:
                    continue
                faults.append("%s (%s) links %s, which %s may not use"
                              % (name, folder, item, folder))
                continue
            library = library_name(item)
            if library.startswith("-"):
                continue  # a linker flag, not a library
            kind = next((k for k, pattern in LIBRARY_KINDS if pattern.match(library)), None)
            if kind is None:
                faults.append("%s (%s) links %s, of no kind that layers.py knows: give it one "
                              "there, and name it in the row of %s" % (name, folder, item, folder))
            elif kind not in row["kinds"]:
                faults.append("%s (%s) links %s (%s), which %s may not use"
                              % (name, folder, item, kind, folder))
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    rows, aliases = read_rows((root / "ARCHITECTURE.md").read_text(encoding="utf-8"))
    if len(rows) < 2:
        raise SystemExit("ARCHITECTURE.md: no table of the libraries found")
    may = allowed_folders(rows, aliases)
    faults = check_sources(root, rows, may)
    if len(sys.argv) > 2:
        targets = read_links(sys.argv[2])
        if not targets:
            raise SystemExit("%s: no targets listed" % sys.argv[2])
        faults += check_links(root, rows, may, targets)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
