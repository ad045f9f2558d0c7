// Tolvane's window, started by the terminal program `tolvane` in its place. The termination
// signals may still be held from that program's first instruction; the window's own handlers let
// them through once they are in place (TerminationSignals), so that one that came while the window
// was loaded ends it as it ends any time after.

#include "app/session/program.h"
#include "base/standard_streams.h"

int main(int argc, char* argv[]) {
    if (!tolvane::prepareStandardStreams()) return 1;
    return tolvane::session::runProgram(argc, argv);
}
