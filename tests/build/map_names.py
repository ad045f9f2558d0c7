#!/usr/bin/env python3
"""Checks that every name a map of the code gives in backticks (ARCHITECTURE.md) still names
something: a file or pattern of files, a function of a class, a signal, a control, a target. A
rename that leaves the map behind fails here; what the map says a name does is checked by the tests
it points to.

    map_names.py SOURCE_DIR [MAP...]     (the map is ARCHITECTURE.md unless given)
"""

import pathlib
import re
import sys

WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
PATHLIKE = re.compile(r"[/*]|\.(h|cpp|md|sh|py|ini)$")
SOURCE_FOLDERS = ("src", "tests", "bench", "fuzz", "data", "scripts", "packaging")


def sources(root):
    files = [root / "CMakeLists.txt"]
    for folder in SOURCE_FOLDERS:
        files += [p for p in (root / folder).rglob("*") if p.is_file()]
    texts = {}
    for path in files:
        try:
            texts[path] = path.read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            pass  # pictures and other binary files name nothing
    return texts


def has_word(texts, word, within=None):
    pattern = re.compile(r"\b%s\b" % re.escape(word))
    return any(pattern.search(text) for path, text in texts.items()
               if within is None or path in within)


def path_exists(root, name):
    name = name.rstrip("/")
    if name.startswith("/"):
        # A path of the system the program uses (/dev/null, /proc/self/fd/2): named in the code.
        return False
    for base in (root, root / "src"):
        if list(base.glob(name)):
            return True
    # A file named on its own, as in "controls.h" or "ending.*".
    return "/" not in name and bool(list(root.glob("src/**/" + name)))


def names_something(root, texts, span):
    span = span.strip().strip('"')
    if not span:
        return True
    if PATHLIKE.search(span) and " " not in span:
        # A file, or a name the program gives a file ("Tolvane.ini").
        return path_exists(root, span) or any(span in text for text in texts.values())
    # A call written with its arguments stands for the function.
    name = span.split("(")[0].lstrip(":")
    if "::" in name:
        owner, member = name.rsplit("::", 1)
        if any(name in text for text in texts.values()):
            return True
        # A member defined inside its class: the class, and the member among its files.
        owner = owner.rsplit("::", 1)[-1]
        defining = {path for path, text in texts.items()
                    if re.search(r"\b(class|struct|namespace)\s+([\w:]*::)?%s\b" % re.escape(owner),
                                 text)}
        return bool(defining) and has_word(texts, member, defining)
    # Dotted names ("LeInput.onChange") and single words: each word names something.
    return all(has_word(texts, word) for word in WORD.findall(name))


def main():
    root = pathlib.Path(sys.argv[1])
    maps = sys.argv[2:] or ["ARCHITECTURE.md"]
    texts = sources(root)
    missing = []
    for map_name in maps:
        for number, line in enumerate((root / map_name).read_text(encoding="utf-8").splitlines(), 1):
            for span in re.findall(r"`([^`]+)`", line):
                if not names_something(root, texts, span):
                    missing.append("%s:%d: `%s`" % (map_name, number, span))
    if missing:
        print("Names in the map that name nothing in the code:", *missing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
