#!/usr/bin/env python3
"""The manual page against the table the program reads its command lines by: its synopsis gives
each command with exactly the command's options, COMMANDS describes exactly the commands, OPTIONS
exactly the options, each with the value's name that the help gives it, and an option that takes
one of a list names every value of the list.

    manual_test.py COMMAND_TABLE MANUAL

COMMAND_TABLE is the program that prints the table (tests/cli/table_main.cpp).
"""

import pathlib
import re
import subprocess
import sys


def read_table(program):
    output = subprocess.run([program], check=True, capture_output=True, text=True,
                            timeout=60).stdout
    program_options, commands, values = [], {}, {}
    for line in output.splitlines():
        kind, *words = line.split()
        if kind == "program":
            program_options = words
        elif kind == "command":
            commands[words[0]] = words[1:]
        elif kind == "value":
            command, option, value, *choices = words
            values[(command, option)] = (value, choices)
    return program_options, commands, values


def sections(manual):
    """Each section's lines, by its heading."""
    found, name = {}, None
    for line in manual.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name:
            found[name].append(line)
    return found


def plain(roff):
    """A line of roff as words: escapes undone, font requests and quotes taken away."""
    text = re.sub(r"^\.(B|I|BI|BR|RB|IR|RI)\s+", "", roff)
    return text.replace("\\-", "-").replace('"', "")


def entries(lines):
    """The tags of the .TP paragraphs with the lines of each: (tag, [lines])."""
    result = []
    for i, line in enumerate(lines):
        if line == ".TP" and i + 1 < len(lines):
            result.append((lines[i + 1], []))
        elif result:
            result[-1][1].append(line)
    return result


def main():
    program_options, commands, values = read_table(sys.argv[1])
    manual = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
    parts = sections(manual)
    faults = []
    for needed in ("SYNOPSIS", "COMMANDS", "OPTIONS"):
        if needed not in parts:
            raise SystemExit("FAIL: the manual has no section %s" % needed)

    # The synopsis: one block a command, up to its .br.
    synopsis = "\n".join(parts["SYNOPSIS"]).split(".br")
    for command, options in commands.items():
        blocks = [b for b in synopsis
                  if re.search(r"^\.B tolvane %s\b" % re.escape(command.replace("-", "\\-")), b,
                               re.M)]
        if len(blocks) != 1:
            faults.append("SYNOPSIS: %d lines for %s" % (len(blocks), command))
            continue
        named = set(re.findall(r"--([a-z][a-z-]*)", plain(blocks[0]).replace("\n", " ")))
        if named != set(options):
            faults.append("SYNOPSIS: %s with %s, the table has %s"
                          % (command, sorted(named), sorted(options)))
    last = plain(synopsis[-1])
    for option in program_options:
        if "--" + option not in last:
            faults.append("SYNOPSIS: no --%s" % option)

    described = [plain(tag).split()[0] for tag, _ in entries(parts["COMMANDS"])]
    if sorted(described) != sorted(commands):
        faults.append("COMMANDS: describes %s, the table has %s"
                      % (sorted(described), sorted(commands)))

    every = {option for options in commands.values() for option in options} | set(program_options)
    option_entries = {}
    for tag, lines in entries(parts["OPTIONS"]):
        words = plain(tag).replace(",", " ").split()
        names = [w[2:] for w in words if w.startswith("--")]
        if not names:
            faults.append("OPTIONS: an entry of no option: %s" % tag)
            continue
        option_entries[names[0]] = (words, lines)
    if set(option_entries) != every:
        faults.append("OPTIONS: describes %s, the table has %s"
                      % (sorted(option_entries), sorted(every)))
    for (command, option), (value, choices) in values.items():
        if option not in option_entries:
            continue
        words, lines = option_entries[option]
        if [w.lower() for w in words[1:]] != [value.lower()]:
            faults.append("OPTIONS: --%s takes %s, the help says %s" % (option, words[1:], value))
        bold = {plain(line).split()[0] for line in lines
                if re.match(r"^\.B[R]?\s", line) and plain(line).split()}
        for choice in choices:
            if choice not in bold:
                faults.append("OPTIONS: --%s does not name %s (of %s)" % (option, choice, command))

    for fault in sorted(set(faults)):
        print("FAIL: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("ok: the manual names the %d commands and %d options of the table" % (len(commands),
                                                                                 len(every)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
