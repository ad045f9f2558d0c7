// Prints the decimal separators that the window and the terminal commands take in the environment
// this runs in: the window's from Qt's locale, the commands' from the C library's, each through
// the code the program runs. One line, the window's first.

#include <cstdio>

#include "app/view/desktop.h"
#include "cli/locale.h"

int main() {
    std::printf("%c%c\n", tolvane::view::systemDecimalSeparator(),
                tolvane::cli::localeDecimalSeparator());
    return 0;
}
