#pragma once

// How assistive technology reads the window's own widgets, where Qt's defaults say the wrong
// thing: a radio button whose pairing the form model keeps, an up-down with its two arrows, a
// label or picture that is a link, the pages of the page control, the help text.
//
// It also stands between Qt and the reader for what Qt tells as widgets change. Qt tells a
// reader that a widget shows or hides, never that it became visible, while a reader keeps both
// states as it first found them: a widget it first met hidden stays invisible to it once shown,
// and its review of the window passes over it. So a reader meets no widget while it is hidden:
// the page control offers only the page on screen, and a hidden widget's news waits until it
// shows, when the reader may again meet it.

#include <QString>
#include <functional>

class QAccessibleEvent;
class QTabWidget;

namespace tolvane::view {

// Teaches Qt's accessibility layer about these widgets, and puts the hold on hidden widgets'
// news in place. Safe to call more than once.
void installAccessibleInterfaces();

// The page control shows another page: a reader finds it, and not the one it replaced, under
// the page control.
void tellPageTurned(QTabWidget& tabs);

// While the user turns the page from a control of a page, the focus passes over a control of the
// new page on its way to the page's first control; a reader would announce each. A hold lets a
// reader hear only where the focus comes to rest, as the hold ends.
class FocusHold {
public:
    FocusHold();
    ~FocusHold();
    FocusHold(const FocusHold&) = delete;
    FocusHold& operator=(const FocusHold&) = delete;
};

// Tells assistive technology of an event, unless it is news of a hidden widget, which waits until
// the widget shows. Qt hands every event here while a reader is present.
void tellAssistiveTechnology(QAccessibleEvent* event);

// For tests: called with every event assistive technology is told, as it is told.
void setAccessibilityObserver(std::function<void(QAccessibleEvent*)> observer);

// The help text as a reader reads it: the lines that only draw a rule across the text are blank,
// which a reader would otherwise read out as "84 dash characters". The length stays, so that
// every place in it is the place on screen.
QString readableHelp(QString text);

}  // namespace tolvane::view
