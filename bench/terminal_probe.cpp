// The terminal commands as main() runs them, in a program that does not link Qt: what the
// commands would cost if the window were not part of the same program. The window's decimal
// separator comes from Qt's locale data; the probe takes the full stop of the C locale.

#include "cli/terminal.h"

int main(int argc, char* argv[]) {
    if (tolvane::cli::forTerminal(argc, argv)) return tolvane::cli::runInTerminal(argc, argv, '.');
    return 2;
}
