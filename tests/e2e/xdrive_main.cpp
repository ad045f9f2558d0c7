// Command-line face of the X driver, for shell scripts:
//
//   tolvane_xdrive find TITLE [TIMEOUT_MS]   print the id of the window with that title
//   tolvane_xdrive gone WINDOW [TIMEOUT_MS]  wait until the window is no longer shown
//   tolvane_xdrive close WINDOW              ask it to close as a window manager does
//   tolvane_xdrive destroy WINDOW            destroy it as another client may
//   tolvane_xdrive ping WINDOW [TIMEOUT_MS]  wait until its program has handled all sent before
//   tolvane_xdrive type WINDOW TEXT          give it the keyboard and type the text
//   tolvane_xdrive key WINDOW CHORD...       give it the keyboard and press keys ("ctrl+a", "Tab")
//   tolvane_xdrive click WINDOW X Y          click at a place in its client area
//   tolvane_xdrive grab MS                   hold a server grab for that long, as a window
//                                            manager moving a window or a screenshot tool's
//                                            region picker does; says "grabbed" once held
//
// Exit status 0 on success, 1 when a wait ran out, 2 on misuse or an X failure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "xdrive.h"

namespace {

using tolvane::xdrive::XDriver;

int usage() {
    std::fputs(
        "usage: tolvane_xdrive find TITLE [MS] | gone WINDOW [MS] | close WINDOW |\n"
        "       destroy WINDOW |\n"
        "       ping WINDOW [MS] |\n"
        "       type WINDOW TEXT | key WINDOW CHORD... | click WINDOW X Y | grab MS\n",
        stderr);
    return 2;
}

std::chrono::milliseconds timeoutArg(int argc, char** argv, int index) {
    return std::chrono::milliseconds(index < argc ? std::strtol(argv[index], nullptr, 10) : 10000);
}

Window windowArg(const char* text) { return static_cast<Window>(std::strtoul(text, nullptr, 0)); }

int run(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    XDriver x;
    if (command == "find") {
        const auto window = x.waitForWindow(argv[2], timeoutArg(argc, argv, 3));
        if (!window) return 1;
        std::printf("%lu\n", static_cast<unsigned long>(*window));
        return 0;
    }
    if (command == "grab") {
        XGrabServer(x.display());
        XSync(x.display(), False);
        std::puts("grabbed");
        std::fflush(stdout);
        std::this_thread::sleep_for(timeoutArg(argc, argv, 2));
        XUngrabServer(x.display());
        XSync(x.display(), False);
        return 0;
    }
    const Window window = windowArg(argv[2]);
    if (command == "gone") return x.waitUntilGone(window, timeoutArg(argc, argv, 3)) ? 0 : 1;
    if (command == "close") {
        x.closeLikeWindowManager(window);
        return 0;
    }
    if (command == "destroy") {
        x.destroy(window);
        return 0;
    }
    if (command == "ping") return x.ping(window, timeoutArg(argc, argv, 3)) ? 0 : 1;
    if (command == "type" && argc == 4) {
        x.focus(window);
        x.typeText(argv[3]);
        return 0;
    }
    if (command == "key" && argc >= 4) {
        x.focus(window);
        for (int i = 3; i < argc; ++i) x.pressKey(argv[i]);
        return 0;
    }
    if (command == "click" && argc == 5) {
        x.click(window, std::atoi(argv[3]), std::atoi(argv[4]));
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvane_xdrive: %s\n", error.what());
        return 2;
    }
}
