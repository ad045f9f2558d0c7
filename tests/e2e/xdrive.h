#pragma once

// Drives a real program on an X display as a user and a window manager would: finds its window
// by title, sends real key and button events through the XTest extension, and asks the window to
// close with WM_DELETE_WINDOW. Used by the end-to-end tests and by longer random-input runs.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::xdrive {

class XDriver {
public:
    // Opens the display named by DISPLAY when display is empty. Throws std::runtime_error when the
    // display or the XTest extension is missing.
    explicit XDriver(const std::string& display = {});
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    // A viewable window whose _NET_WM_NAME or WM_NAME is exactly title, not a popup (an
    // override-redirect window: a list's drop-down bears the application's name too); polls until
    // timeout.
    std::optional<Window> waitForWindow(std::string_view title, std::chrono::milliseconds timeout);
    // Whether the window still exists and is viewable.
    bool viewable(Window window);
    bool waitUntilGone(Window window, std::chrono::milliseconds timeout);

    // As a window manager does when the user clicks the close box.
    void closeLikeWindowManager(Window window);
    // The same request, queued only: it leaves with the next flush of this connection, after
    // whatever was queued before it.
    void queueClose(Window window);
    // Destroys the window as another client may (`xdotool windowclose` does this): the window is
    // gone at once, without asking its program.
    void destroy(Window window);
    // Asks the window's program for a _NET_WM_PING answer, as a window manager does to tell a hung
    // program; false when none came within the timeout. The program answers in the order of its
    // events, so an answer also means that everything sent to it before has been handled.
    bool ping(Window window, std::chrono::milliseconds timeout);
    // The shown top-level windows besides main, leaving out passing tooltips: on a test's own
    // display, the program's error boxes and the open list of a drop-down box.
    std::vector<Window> otherWindows(Window main);
    // Gives the window the keyboard and puts the pointer over it.
    void focus(Window window);

    // Types printable ASCII text, with Shift where the keyboard map needs it.
    void typeText(std::string_view text);
    // Presses and releases one key, with modifiers: "Tab", "Return", "space", "Down",
    // "ctrl+a", "shift+Tab", "alt+Down".
    void pressKey(std::string_view chord);
    // A button click at a place inside the window's client area.
    void click(Window window, int x, int y, unsigned button = 1);
    // The window's client size.
    std::pair<int, int> size(Window window);

    Display* display() const { return display_; }

private:
    // A WM_PROTOCOLS client message to the window, as a window manager sends it; not flushed.
    void queueProtocol(Window window, Atom protocol, long first, long second);
    std::optional<std::string> titleOf(Window window);
    bool overrideRedirect(Window window);
    bool isTooltip(Window window);
    std::optional<Window> findIn(Window parent, std::string_view title, int depth);
    void key(KeySym keysym, bool down);
    void flush();

    Display* display_ = nullptr;
    // Interned once, so that queueing a close makes no round trip to the server.
    Atom wmProtocols_ = None, wmDelete_ = None;
    long pings_ = 0;
};

}  // namespace tolvane::xdrive
