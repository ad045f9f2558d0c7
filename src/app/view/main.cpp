// Tolvane: the program takes no arguments of its own; everything happens in runProgram, once the
// standard streams are safe to use.

#include "app/view/program.h"
#include "base/standard_streams.h"

int main(int argc, char* argv[]) {
    if (!tolvane::prepareStandardStreams()) return 1;
    return tolvane::view::runProgram(argc, argv);
}
