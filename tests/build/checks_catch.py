#!/usr/bin/env python3
"""The map's checks catch what they are for: on a scratch copy of the sources with one fault
each, layers.py fails and names the fault (a layer including a header or linking a library that
its row does not allow, reading /proc, including across layers the wrong way), and so does
map_names.py (a name of the map that names nothing any more); on the copy as it is, both pass.

    checks_catch.py SOURCE_DIR LINKS
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
COPIED = ("ARCHITECTURE.md", "CMakeLists.txt", "src", "tests", "bench", "fuzz", "data", "scripts",
          "packaging")


def prepend(text):
    return lambda old: text + old


# (what the fault is, the file changed, how, the words the failure must name)
INCLUDE_FAULTS = (
    ("calc opens a socket", "src/calc/numbers.cpp", prepend("#include <sys/socket.h>\n"),
     "src/calc/numbers.cpp includes <sys/socket.h> (sockets), which calc may not use"),
    ("settings talks to the X server", "src/settings/record.cpp", prepend("#include <xcb/xcb.h>\n"),
     "src/settings/record.cpp includes <xcb/xcb.h> (xcb), which settings may not use"),
    ("cli reads the X authority", "src/cli/size.cpp", prepend("#include <X11/Xauth.h>\n"),
     "src/cli/size.cpp includes <X11/Xauth.h> (Xau), which cli may not use"),
    ("pocket calls POSIX", "src/pocket/calculator.h", prepend("#include <unistd.h>\n"),
     "src/pocket/calculator.h includes <unistd.h> (POSIX), which pocket may not use"),
    ("the form model includes Qt", "src/app/form.cpp", prepend("#include <QString>\n"),
     "src/app/form.cpp includes <QString> (Qt), which app may not use"),
    ("front includes Qt", "src/front/main.cpp", prepend("#include <QtCore/QString>\n"),
     "src/front/main.cpp includes <QtCore/QString> (Qt), which front may not use"),
    ("cli reads /proc", "src/cli/terminal.cpp",
     lambda old: old + '\nstatic const char* self = "/proc/self/exe";\n',
     "src/cli/terminal.cpp reads /proc (Linux), which cli may not use"),
    ("calc includes the form model", "src/calc/tables.cpp", prepend('#include "app/form.h"\n'),
     "src/calc/tables.cpp includes from app, which calc may not use"),
    ("the view includes the session", "src/app/view/main_window.cpp",
     prepend('#include "app/session/ending.h"\n'),
     "src/app/view/main_window.cpp includes from app/session, which app/view may not use"),
    ("the view opens a socket", "src/app/view/widgets.cpp", prepend("#include <sys/socket.h>\n"),
     "src/app/view/widgets.cpp includes <sys/socket.h> (sockets), which app/view may not use"),
    ("a header of a kind the table does not know", "src/base/error.cpp",
     prepend("#include <systemd/sd-journal.h>\n"),
     "src/base/error.cpp includes <systemd/sd-journal.h>, of no kind that layers.py knows"),
    ("a row stops allowing what its layer uses", "ARCHITECTURE.md",
     lambda old: old.replace("| `base`, POSIX, Linux (", "| `base`, POSIX (", 1),
     "which settings may not use"),
)

# (what the fault is, the target, what it links too, the words the failure must name)
LINK_FAULTS = (
    ("calc links xcb", "tolvane_calc", "X11::xcb",
     "tolvane_calc (calc) links X11::xcb (xcb), which calc may not use"),
    ("the terminal program links Qt", "tolvane", "Qt6::Core",
     "tolvane (front) links Qt6::Core (Qt), which front may not use"),
    ("settings links a library by its file", "tolvane_settings",
     "/usr/lib/x86_64-linux-gnu/libXau.so",
     "tolvane_settings (settings) links /usr/lib/x86_64-linux-gnu/libXau.so (Xau), which "
     "settings may not use"),
    ("the form model links the view", "tolvane_form", "tolvane_view",
     "tolvane_form (app) links tolvane_view, which app may not use"),
    ("the view links the session", "tolvane_view", "tolvane_session",
     "tolvane_view (app/view) links tolvane_session, which app/view may not use"),
    ("the view links xcb", "tolvane_view", "X11::xcb",
     "tolvane_view (app/view) links X11::xcb (xcb), which app/view may not use"),
    ("a library of a kind the table does not know", "tolvane_cli", "-lsystemd",
     "tolvane_cli (cli) links -lsystemd, of no kind that layers.py knows"),
)

# (what the fault is, a name renamed in the code but not in the map, its new name, the words the
# failure must name)
MAP_FAULTS = (
    ("a file the map names is renamed", "layout.cpp", "layout_rules.cpp", "`layout.cpp`"),
    ("a function the map names is renamed", "forTerminal", "isWindowCommandLine",
     "`cli::forTerminal`"),
)


def copy_sources(source, scratch):
    for name in COPIED:
        path = source / name
        if path.is_dir():
            shutil.copytree(path, scratch / name, symlinks=True,
                            ignore=shutil.ignore_patterns("__pycache__"))
        else:
            shutil.copy2(path, scratch / name)


def change(scratch, name, how):
    path = scratch / name
    path.write_text(how(path.read_text(encoding="utf-8")), encoding="utf-8")


def rename_everywhere(scratch, old, new):
    """A rename as a developer makes it, in every file and file name but the map's."""
    for path in sorted(scratch.rglob("*"), reverse=True):
        if not path.is_file() or path.name == "ARCHITECTURE.md":
            continue
        try:
            text = path.read_text(encoding="utf-8")
        except UnicodeDecodeError:
            continue
        if old in text:
            path.write_text(text.replace(old, new), encoding="utf-8")
        if old in path.name:
            path.rename(path.with_name(path.name.replace(old, new)))


def run(script, *args):
    result = subprocess.run([sys.executable, str(HERE / script), *map(str, args)],
                            capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


def with_link(links_text, target, library):
    lines = []
    for line in links_text.splitlines():
        fields = line.split("\t")
        if fields[0] == target:
            fields[4] = "|".join(filter(None, [fields[4], library]))
        lines.append("\t".join(fields))
    return "\n".join(lines) + "\n"


def main():
    source, links = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    links_text = links.read_text(encoding="utf-8")
    failures = []

    def expect(case, status, output, fails, words):
        if fails and (status == 0 or words not in output):
            failures.append("%s: expected a failure naming '%s', got status %d:\n%s"
                            % (case, words, status, output))
        if not fails and status != 0:
            failures.append("%s: expected a pass, got status %d:\n%s" % (case, status, output))

    with tempfile.TemporaryDirectory(prefix="checks-catch-") as temporary:
        temporary = pathlib.Path(temporary)
        clean = temporary / "clean"
        clean.mkdir()
        copy_sources(source, clean)
        (temporary / "links.txt").write_text(links_text, encoding="utf-8")
        expect("the copy as it is: layers", *run("layers.py", clean, temporary / "links.txt"),
               False, "")
        expect("the copy as it is: map", *run("map_names.py", clean), False, "")

        for case, name, how, words in INCLUDE_FAULTS:
            kept = (clean / name).read_bytes()
            change(clean, name, how)
            expect(case, *run("layers.py", clean, temporary / "links.txt"), True, words)
            (clean / name).write_bytes(kept)
        scratch = temporary / "scratch"
        for case, old, new, words in MAP_FAULTS:
            shutil.copytree(clean, scratch, symlinks=True)
            rename_everywhere(scratch, old, new)
            expect(case, *run("map_names.py", scratch), True, words)
            shutil.rmtree(scratch)

        for number, (case, target, library, words) in enumerate(LINK_FAULTS):
            if not any(line.startswith(target + "\t") for line in links_text.splitlines()):
                failures.append("%s: the build has no target %s" % (case, target))
                continue
            changed = temporary / ("links-%d.txt" % number)
            changed.write_text(with_link(links_text, target, library), encoding="utf-8")
            expect(case, *run("layers.py", clean, changed), True, words)

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        return 1
    print("ok: %d faults of the layers and %d of the map caught"
          % (len(INCLUDE_FAULTS) + len(LINK_FAULTS), len(MAP_FAULTS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
