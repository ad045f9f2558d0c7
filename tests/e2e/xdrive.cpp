/*
 * Drives an X display for the tests: it opens a connection with the XTest extension, finds a
 * top-level window by its title, and fakes pointer motion, clicks, key chords and typed text at
 * it. It also acts toward a client as a window manager would, sending WM_DELETE_WINDOW and
 * _NET_WM_PING as WM_PROTOCOLS client messages and waiting for the ping's echo. The constructor
 * installs an error handler that ignores every X error, so a query on a vanished window just reads
 * as a failed call, and the window queries turn that into "not there". Each input method syncs
 * before it returns, so its events have reached the server.
 */
#include "xdrive.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>
#include <vector>

namespace tolvane::xdrive {
namespace {

// A window can vanish between finding it and asking about it; that is an answer, not a failure.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The sleep between polls in waitForWindow and waitUntilGone.
constexpr auto pollInterval = std::chrono::milliseconds(20);

struct Modifier {
    std::string_view name;
    KeySym keysym;
};
// "insert" is the screen reader's own modifier, held for its commands ("insert+KP_Home").
constexpr Modifier modifiers[] = {
    {"ctrl", XK_Control_L}, {"shift", XK_Shift_L}, {"alt", XK_Alt_L}, {"insert", XK_Insert}};

// Whitespace has named keysyms. Any other character is used as its own code, which is only right
// for printable ASCII.
KeySym keysymOfChar(char c) {
    if (c == ' ') return XK_space;
    if (c == '\n') return XK_Return;
    if (c == '\t') return XK_Tab;
    // Printable ASCII keysyms are the characters' own codes.
    return static_cast<KeySym>(static_cast<unsigned char>(c));
}

}  // namespace

// An empty string opens the default display, the one Xlib takes from DISPLAY.
XDriver::XDriver(const std::string& display) {
    display_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!display_) throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    // The display is closed here by hand because a constructor that throws never runs the
    // destructor.
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no XTest extension");
    }
    // Interned once, because queueProtocol sends with them and ping matches replies against them.
    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
}

XDriver::~XDriver() { XCloseDisplay(display_); }

void XDriver::flush() { XSync(display_, False); }

// Prefers _NET_WM_NAME as UTF8_STRING, read up to 1024 32-bit units. If that property is missing
// or has another type, the buffer is still freed and WM_NAME is tried through XFetchName.
std::optional<std::string> XDriver::titleOf(Window window) {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (type == utf8) return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::nullopt;
}

std::optional<Window> XDriver::findIn(Window parent, std::string_view title, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return std::nullopt;
    // Copied out so that the Xlib array can be freed before the recursion below.
    const std::vector<Window> windows(children, children + count);
    if (children) XFree(children);
    for (Window window : windows) {
        // Override-redirect windows are skipped because a Qt popup carries the same title as the
        // main window.
        if (titleOf(window) == title && viewable(window) && !overrideRedirect(window))
            return window;
    }
    // A window manager puts each top-level window into a frame of its own.
    if (depth > 0) {
        // With waitForWindow's depth of 2, a window up to three levels below the root can be
        // found, e.g. root → frame → inner frame → window.
        for (Window window : windows) {
            if (auto found = findIn(window, title, depth - 1)) return found;
        }
    }
    return std::nullopt;
}

// Even with a zero timeout the tree is searched once before giving up.
std::optional<Window> XDriver::waitForWindow(std::string_view title,
                                             std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto found = findIn(DefaultRootWindow(display_), title, 2)) return found;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(pollInterval);
    }
}

// Qt titles a drop-down list's popup with the application's name, as it titles an error box; a
// popup is no window a window manager frames, and no window a user closes.
bool XDriver::overrideRedirect(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.override_redirect;
}

bool XDriver::viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Returns true as soon as the window is unmapped or its attributes can no longer be read, which
// happens once it is destroyed.
bool XDriver::waitUntilGone(Window window, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (viewable(window)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

void XDriver::closeLikeWindowManager(Window window) {
    queueClose(window);
    flush();
}

void XDriver::destroy(Window window) {
    XDestroyWindow(display_, window);
    flush();
}

// Only queues the message; closeLikeWindowManager adds the flush.
void XDriver::queueClose(Window window) { queueProtocol(window, wmDelete_, CurrentTime, 0); }

// A WM_PROTOCOLS message in format 32: l[0] holds the protocol atom, l[1] and l[2] the two
// arguments. With an empty event mask, X delivers it to the client that created the window.
void XDriver::queueProtocol(Window window, Atom protocol, long first, long second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wmProtocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = first;
    event.xclient.data.l[2] = second;
    XSendEvent(display_, window, False, NoEventMask, &event);
}

bool XDriver::ping(Window window, std::chrono::milliseconds timeout) {
    // A client answers a ping by sending it back to the root window, so the root's structure
    // events are selected first. Without that selection the reply never reaches this connection.
    const Atom netPing = XInternAtom(display_, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display_);
    // The answer is sent to the root window, as to the window manager.
    XSelectInput(display_, root, StructureNotifyMask | SubstructureNotifyMask);
    // A fresh stamp for each ping, so a late reply to an earlier ping that timed out is not taken
    // for this one.
    const long stamp = ++pings_;
    queueProtocol(window, netPing, stamp, static_cast<long>(window));
    flush();

    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Every other event read while waiting is dropped.
        while (XPending(display_) > 0) {
            XEvent reply{};
            XNextEvent(display_, &reply);
            if (reply.type == ClientMessage && reply.xclient.message_type == wmProtocols_ &&
                static_cast<Atom>(reply.xclient.data.l[0]) == netPing &&
                reply.xclient.data.l[1] == stamp)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Reads up to 16 atoms of _NET_WM_WINDOW_TYPE. The window counts as a tooltip if any of them is
// the tooltip type.
bool XDriver::isTooltip(Window window) {
    const Atom windowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltipType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool tooltip = false;
    if (XGetWindowProperty(display_, window, windowType, 0, 16, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) tooltip = tooltip || atoms[i] == tooltipType;
        XFree(data);
    }
    return tooltip;
}

// Looks only at the root's direct children. Those that are the main window, not viewable, or
// tooltips are left out.
std::vector<Window> XDriver::otherWindows(Window main) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> open;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return open;
    const std::vector<Window> windows(children, children + count);
    if (children) XFree(children);
    for (Window window : windows) {
        if (window != main && viewable(window) && !isTooltip(window)) open.push_back(window);
    }
    return open;
}

void XDriver::focus(Window window) {
    // The pointer goes to the window's centre in root coordinates; then the window is raised and
    // given focus.
    const auto [width, height] = size(window);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), width / 2, height / 2, &x,
                          &y, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    flush();
}

// Throws when the current keymap has no keycode for the keysym. Nothing is flushed here, so
// callers flush.
void XDriver::key(KeySym keysym, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

void XDriver::typeText(std::string_view text) {
    for (char c : text) {
        const KeySym keysym = keysymOfChar(c);
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        if (code == 0) throw std::runtime_error(std::string("no key types ") + c);
        // Shift is held when the keycode's level-0 keysym differs and its level-1 keysym matches.
        // For 'A' on a US map, the key's level 0 is 'a' and level 1 is 'A', so shift is pressed
        // around it.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym &&
                             XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
        if (shifted) key(XK_Shift_L, true);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted) key(XK_Shift_L, false);
        // Flushed after each character, so the characters arrive in order.
        flush();
    }
}

// Splits "ctrl+shift+Tab" into held Control_L and Shift_L and the key Tab. A plus at the very end
// stops the split, so "ctrl++" holds ctrl and leaves "+". XStringToKeysym gives NoSymbol for "+",
// so the key comes from keysymOfChar as '+'.
void XDriver::pressKey(std::string_view chord) {
    std::vector<KeySym> held;
    for (;;) {
        const auto plus = chord.find('+');
        if (plus == std::string_view::npos || plus + 1 == chord.size()) break;
        const std::string_view part = chord.substr(0, plus);
        KeySym modifier = NoSymbol;
        for (const Modifier& m : modifiers) {
            if (m.name == part) modifier = m.keysym;
        }
        if (modifier == NoSymbol) throw std::runtime_error("unknown modifier " + std::string(part));
        held.push_back(modifier);
        chord.remove_prefix(plus + 1);
    }
    const std::string name(chord);
    KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol && name.size() == 1) keysym = keysymOfChar(name[0]);
    if (keysym == NoSymbol) throw std::runtime_error("unknown key " + name);
    for (KeySym m : held) key(m, true);
    key(keysym, true);
    key(keysym, false);
    // Modifiers are released in the reverse order of pressing.
    for (auto m = held.rbegin(); m != held.rend(); ++m) key(*m, false);
    flush();
}

// x and y are relative to the window and are translated to root coordinates. The button is pressed
// and released in place; soak passes 4 and 5 to turn the wheel.
void XDriver::click(Window window, int x, int y, unsigned button) {
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    flush();
}

std::pair<int, int> XDriver::size(Window window) {
    XWindowAttributes attributes{};
    // {0, 0} when the window's attributes cannot be read, e.g. once it has gone.
    if (!XGetWindowAttributes(display_, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}

}  // namespace tolvane::xdrive
