#include "app/view/program.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <string>

#include "app/view/desktop.h"
#include "app/view/main_window.h"

namespace tolvane::view {

// The window ends the event loop when it closes, however it is closed; only then is the form
// destroyed, which saves the settings while every control still holds its value.
int runProgram(int argc, char* argv[], const ProgramHooks& hooks) {
    QApplication app(argc, argv);
    prepareApplication();
    const TerminationSignals endOnSignals;

    QPointer<QWidget> boxParent;
    const ErrorSink box = errorBoxSink([&boxParent] { return boxParent.data(); });
    TForm1 form([&](const std::string& text) {
        // A session that ends by a signal may have nobody left to close a box: the last save's
        // error then goes to the standard error stream, and the program still ends.
        if (endOnSignals.received())
            std::fprintf(stderr, "Tolvane: %s\n", text.c_str());
        else
            box(text);
    });
    form.setUrlOpener(openWithDesktop);

    MainWindow window(form);
    boxParent = &window;
    if (hooks.windowCreated) hooks.windowCreated(window, form);
    window.show();
    QApplication::exec();

    form.destroy();
    return 0;
}

}  // namespace tolvane::view
