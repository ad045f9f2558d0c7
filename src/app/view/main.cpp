// Tolvane: start-up and shutdown. The window ends the event loop when it closes, however it is
// closed; only then is the form destroyed, which saves the settings while every control still
// holds its value.

#include <QApplication>
#include <QPointer>

#include "app/form.h"
#include "app/view/desktop.h"
#include "app/view/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    tolvane::view::prepareApplication();
    const tolvane::view::TerminationSignals endOnSignals;

    QPointer<QWidget> boxParent;
    tolvane::TForm1 form(tolvane::view::errorBoxSink([&boxParent] { return boxParent.data(); }));
    form.setUrlOpener(tolvane::view::openWithDesktop);

    tolvane::view::MainWindow window(form);
    boxParent = &window;
    window.show();
    QApplication::exec();

    form.destroy();
    return 0;
}
