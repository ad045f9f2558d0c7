#pragma once

// How assistive technology reads the window's own widgets, where Qt's defaults say the wrong
// thing: a radio button whose pairing the form model keeps, an up-down with its two arrows, a
// label or picture that is a link.

namespace tolvane::view {

// Teaches Qt's accessibility layer about these widgets. Safe to call more than once.
void installAccessibleInterfaces();

}  // namespace tolvane::view
