// Prints the decimal separator that the window takes in the environment this runs in, through the
// code the window runs; the terminal commands' test compares theirs with it.

#include <cstdio>

#include "app/view/desktop.h"

int main() {
    std::printf("%c\n", tolvane::view::systemDecimalSeparator());
    return 0;
}
