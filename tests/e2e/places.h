#pragma once

// Where a control of the main window lies, in the window's client coordinates, as the layout
// tables place it: what a user aims the pointer at.

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/view/layout.h"

namespace tolvane::e2e {

struct Point {
    int x, y;
};

// Fusion puts a page's client area this far into the window.
constexpr int pageLeft = 2, pageTop = 24;

inline Point centreOf(std::string_view name) {
    for (const auto& row : view::controlLayouts) {
        if (row.name != name) continue;
        const bool onPage = !view::onWindow(row);
        return {row.box.left + row.box.width / 2 + (onPage ? pageLeft : 0),
                row.box.top + row.box.height / 2 + (onPage ? pageTop : 0)};
    }
    throw std::logic_error("no control " + std::string(name));
}

}  // namespace tolvane::e2e
