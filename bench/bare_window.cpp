// The floor for the start-up comparison: the least a Qt Widgets program does to put a window with
// one label on the screen, ending after its first paint as the start-up probe does.

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "first_paint.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Tolvane"));
    // The same client area as the real window, so that both paint as many pixels.
    window.setFixedSize(339, 390);
    tolvane::bench::quitAfterFirstPaint(window, [] { return true; });
    window.show();
    return QApplication::exec();
}
