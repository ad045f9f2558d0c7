// The real program, started exactly as main() starts it, ending after the first paint that
// follows the start-up restore (the first tick of Timer1).

#include "app/session/program.h"
#include "base/standard_streams.h"
#include "first_paint.h"

int main(int argc, char* argv[]) {
    if (!tolvane::prepareStandardStreams()) return 1;
    tolvane::session::ProgramHooks hooks;
    hooks.windowCreated = [](QWidget& window, tolvane::TForm1& form) {
        tolvane::bench::quitAfterFirstPaint(window, [&form] { return !form.Timer1.enabled(); });
    };
    return tolvane::session::runProgram(argc, argv, hooks);
}
