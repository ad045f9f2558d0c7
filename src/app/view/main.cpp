// Tolvane: the window, or with a command line for the terminal one of the calculators there,
// before the Qt application exists (tolvane video-rate --length 90 --size 700); either once the
// standard streams are safe to use.

#include "app/view/desktop.h"
#include "app/view/program.h"
#include "base/standard_streams.h"
#include "cli/terminal.h"

int main(int argc, char* argv[]) {
    if (!tolvane::prepareStandardStreams()) return 1;
    if (tolvane::cli::forTerminal(argc, argv))
        return tolvane::cli::runInTerminal(argc, argv, tolvane::view::systemDecimalSeparator());
    return tolvane::view::runProgram(argc, argv);
}
