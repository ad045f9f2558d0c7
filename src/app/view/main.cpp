// Tolvane: the program takes no arguments of its own; everything happens in runProgram.

#include "app/view/program.h"

int main(int argc, char* argv[]) { return tolvane::view::runProgram(argc, argv); }
