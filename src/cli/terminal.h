#pragma once

// Where a command line goes, and the terminal's side of running it. main() asks before any Qt
// object exists, so that the terminal commands need no display and touch no settings.

namespace tolvane::cli {

// Whether the command line is the terminal's: anything but no arguments or a first argument that
// is one of the Qt toolkit's own options (-platform xcb, -style fusion, --display :1, ...) or
// another word after a single dash, which open the window as they always did. A command line the
// terminal commands do not know is theirs too, and they say so with status 2, as a Debian command
// does.
bool forTerminal(int argc, const char* const argv[]);

// Runs the command line and writes its output, reading and writing numbers with the window's
// decimal separator for the same environment. Returns the exit status; standard output that
// cannot be written (closed, full, a reader gone) is reported on standard error with status 1.
int runInTerminal(int argc, const char* const argv[], char decimalSeparator);

}  // namespace tolvane::cli
