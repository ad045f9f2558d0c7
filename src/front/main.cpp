// Tolvane: the window, or with a command line for the terminal one of the calculators there
// (tolvane video-rate --length 90 --size 700). This program links no Qt: it runs the commands,
// --help and --version itself, and for the window starts the window's program in its place, with
// the termination signals held from its own first instruction until the window handles them.

#include <string>

#include "base/standard_streams.h"
#include "cli/terminal.h"
#include "front/held_signals.h"
#include "front/locale_separator.h"
#include "front/window_program.h"

int main(int argc, char* argv[]) {
    if (!tolvane::cli::forTerminal(argc, argv)) {
        const std::string failure = tolvane::front::startWindow(argv);
        if (tolvane::prepareStandardStreams()) tolvane::writeStandardError("tolvane: " + failure);
        return 1;
    }
    tolvane::front::releaseHeldSignals();
    if (!tolvane::prepareStandardStreams()) return 1;
    return tolvane::cli::runInTerminal(argc, argv, tolvane::front::environmentDecimalSeparator());
}
