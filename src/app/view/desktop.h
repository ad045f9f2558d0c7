#pragma once

// What the program takes from the desktop: the style and fonts its fixed pixel layout was drawn
// for, the decimal separator of the locale, the opener of addresses, and the signals that end a
// session. The error box is the ending's (ending.h), which decides when one may be shown.

#include <QPixmap>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/controls.h"
#include "app/view/layout.h"

namespace tolvane::view {

// The style, palette, application title and icon. Call once, right after the QApplication exists.
// The palette stays the window's own whatever the desktop's theme offers, then or later.
void prepareApplication();

// One of the program's own pictures, read as PNG. Qt's usual reading first loads every image
// plugin to ask whether it knows the format better; the program's pictures are all PNG.
// A picture of the resources by its name without extension, drawn at twice the size when the
// screen is dense.
QPixmap readPicture(std::string_view resource, qreal devicePixelRatio = 1.0);

// The locale's decimal point when it is one plain ASCII character that cannot be read as part
// of a number, else the full stop.
char decimalSeparatorFrom(QStringView decimalPoint);
// The separator of the locale that LC_ALL, LC_NUMERIC or LANG names, from Qt's own locale data:
// the same whether or not the system has generated that locale, and before any Qt object exists.
// The window and the terminal commands both read and write numbers with it.
char systemDecimalSeparator();

// Hands an address to the desktop; whether anything opens is not our business.
void openWithDesktop(const std::string& address);

// SIGTERM, SIGINT and SIGHUP, caught from construction on and for the rest of the process: a
// session that ends sends them, sometimes by the hundred, and none may end the program before its
// end has run (the save, then its messages). Once listen() has been called, each arrival calls
// onSignal from the event loop, whichever loop is running (a box's included). Construct it before
// the application object, so that a signal that comes while the toolkit starts is kept too. A
// signal that was ignored when the program started (nohup) stays ignored; one held when it started
// is let through from construction on.
class TerminationSignals {
public:
    TerminationSignals();
    // Stops calling onSignal; the signals stay caught.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Needs the application object.
    void listen(std::function<void()> onSignal);

    // Also calls hook at each arrival, from the signal handler itself: for what cannot wait for
    // an event loop. The hook must be safe in a signal handler.
    static void alsoInHandler(void (*hook)() noexcept);

    // Whether one of the signals has arrived, also when no event loop has run since.
    bool received() const;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tolvane::view
