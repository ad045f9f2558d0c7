#pragma once

// What the program takes from the desktop: the style and fonts its fixed pixel layout was drawn
// for, the decimal separator of the locale and the opener of addresses. The error box is the
// session's (app/session/ending.h), which decides when one may be shown.

#include <QPixmap>
#include <QPointer>
#include <QStringView>
#include <QWidget>
#include <functional>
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

}  // namespace tolvane::view
