#include "app/view/program.h"

#include <QApplication>
#include <QPointer>
#include <csignal>
#include <memory>
#include <string>

#include "app/view/desktop.h"
#include "app/view/display.h"
#include "app/view/ending.h"
#include "app/view/main_window.h"

namespace tolvane::view {

// The window ends the event loop when it closes, however it is closed; only then is the form
// destroyed, which saves the settings while every control still holds its value. Once the end has
// begun, by a close or a signal, at whatever moment, no event loop is entered again, and the
// messages that no box could show follow the save.
int runProgram(int argc, char* argv[], const ProgramHooks& hooks) {
    // Under a file-size limit a write past it would end the program on the spot, settings lost;
    // ignored, the signal leaves the write failing with EFBIG, which the save reports.
    std::signal(SIGXFSZ, SIG_IGN);
    TerminationSignals endingSignals;
    const std::unique_ptr<QApplication> app = openApplication(argc, argv);
    prepareApplication();

    Ending ending;
    endingSignals.listen([&ending] { ending.endNow(); });
    TerminationSignals::alsoInHandler(&Ending::signalArrived);

    QPointer<MainWindow> boxParent;
    const ErrorSink box = errorBoxSink(
        [&boxParent]() -> QWidget* { return boxParent ? boxParent->errorBoxParent() : nullptr; });
    TForm1 form([&](const std::string& text) {
        // A session that ends by a signal may have nobody left to close a box, and while the
        // event loops unwind no box could run: the error then waits for the end, and the program
        // still ends.
        if (endingSignals.received() || ending.errorsDeferred())
            ending.defer(text);
        else
            box(text);
    });
    form.setUrlOpener(openWithDesktop);

    MainWindow window(form);
    boxParent = &window;
    ending.watch(window);
    // When the display goes away under the program, Qt ends the process from inside the loop.
    ending.saveOnExit([&form] { form.destroy(); });
    if (hooks.windowCreated) hooks.windowCreated(window, form);
    // A signal that came while the toolkit started has found no loop to end yet.
    if (endingSignals.received()) ending.endNow();
    if (!ending.begun()) window.show();
    const bool looped = !ending.begun();
    if (looped) QApplication::exec();

    ending.loopEnded(looped);
    Ending::closePopups();
    form.destroy();
    ending.saveOnExit({});
    ending.writeDeferred();
    return 0;
}

}  // namespace tolvane::view
