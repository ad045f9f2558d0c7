#include "app/session/program.h"

#include <QApplication>
#include <QPointer>
#include <csignal>
#include <string>
#include <utility>

#include "app/session/display.h"
#include "app/session/ending.h"
#include "app/session/termination_signals.h"
#include "app/view/desktop.h"
#include "app/view/main_window.h"

namespace tolvane::session {

// The window the session starts and ends.
using view::MainWindow;
using view::openWithDesktop;
using view::prepareApplication;

// The start: the window is built with every control's creation value, and comes on screen once,
// restored by the start-up tick (MainWindow::setVisible), unless the end has begun by then. The
// end (Ending) is one state, whatever began it and whenever: the event loops return, the form is
// destroyed, which saves the settings while every control still holds its value, and the
// messages that no box could show follow the save.
int runProgram(int argc, char* argv[], const ProgramHooks& hooks) {
    // Under a file-size limit a write past it would end the program on the spot, settings lost;
    // ignored, the signal leaves the write failing with EFBIG, which the save reports.
    std::signal(SIGXFSZ, SIG_IGN);
    TerminationSignals endingSignals;
    OpenedDisplay display = openApplication(argc, argv);
    prepareApplication();

    // Outlives the form, the window and the application object: Qt's teardown is part of the end.
    Ending ending(display.x11);
    endingSignals.listen([&ending] { ending.endNow(); });
    TerminationSignals::alsoInHandler(&Ending::signalArrived);
    // A signal that came while the toolkit started has found no loop to end yet.
    if (endingSignals.received()) ending.endNow();
    {
        QPointer<MainWindow> boxParent;
        TForm1 form(ending.errorSink([&boxParent]() -> QWidget* {
            return boxParent ? boxParent->errorBoxParent() : nullptr;
        }));
        form.setUrlOpener(openWithDesktop);

        MainWindow window(form);
        boxParent = &window;
        ending.watch(window);
        // When the display goes away under the program, Qt ends the process from inside the loop.
        ending.saveOnExit([&form] { form.destroy(); });
        if (hooks.windowCreated) hooks.windowCreated(window, form);
        if (!ending.begun()) window.show();
        ending.runLoop();

        Ending::closePopups();
        form.destroy();
        ending.saveOnExit({});
    }
    ending.writeDeferred();
    ending.closeApplication(std::move(display.application));
    return 0;
}

}  // namespace tolvane::session
