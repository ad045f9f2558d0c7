#include "app/view/program.h"

#include <QApplication>
#include <QPointer>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "app/view/desktop.h"
#include "app/view/ending.h"
#include "app/view/main_window.h"

namespace tolvane::view {

// The window ends the event loop when it closes, however it is closed; only then is the form
// destroyed, which saves the settings while every control still holds its value.
int runProgram(int argc, char* argv[], const ProgramHooks& hooks) {
    // Under a file-size limit a write past it would end the program on the spot, settings lost;
    // ignored, the signal leaves the write failing with EFBIG, which the save reports.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::unique_ptr<QApplication> app = openApplication(argc, argv);
    prepareApplication();

    std::optional<Ending> ending;
    const TerminationSignals endOnSignals([&ending] {
        if (ending) ending->endNow();
    });

    QPointer<MainWindow> boxParent;
    const ErrorSink box = errorBoxSink(
        [&boxParent]() -> QWidget* { return boxParent ? boxParent->errorBoxParent() : nullptr; });
    TForm1 form([&](const std::string& text) {
        // A session that ends by a signal may have nobody left to close a box, and while the
        // event loops unwind no box could run: the error then goes to the standard error
        // stream, and the program still ends.
        if (endOnSignals.received() || (ending && ending->errorsToStderr()))
            writeError(text);
        else
            box(text);
    });
    form.setUrlOpener(openWithDesktop);

    MainWindow window(form);
    boxParent = &window;
    ending.emplace(window);
    // When the display goes away under the program, Qt ends the process from inside the loop.
    ending->saveOnExit([&form] { form.destroy(); });
    if (hooks.windowCreated) hooks.windowCreated(window, form);
    window.show();
    QApplication::exec();

    ending->loopEnded();
    Ending::closePopups();
    form.destroy();
    ending->saveOnExit({});
    return 0;
}

}  // namespace tolvane::view
