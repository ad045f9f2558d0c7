#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/standard_streams.h"
#include "cli/commands.h"

namespace tolvane::cli {
namespace {

// Qt's options that open the window, as Qt 6 takes them with one dash or two; the first argument
// decides. Those that take a value take it in the next argument, or after "=", which Qt itself
// reads only in -style, -stylesheet and -qmljsdebugger ("--platform=xcb" opens the window, and Qt
// ignores it). A copy of the options that Qt 6.4.2 (Debian 12's) reads from the command line, in
// QGuiApplicationPrivate (src/gui/kernel/qguiapplication.cpp), QApplicationPrivate::process_cmdline
// (src/widgets/kernel/qapplication.cpp), QCoreApplication (qcoreapplication.cpp) and the xcb
// plugin (src/plugins/platforms/xcb/qxcbintegration.cpp), checked against Qt 6.8.2 (Debian 13's),
// which reads the same. "sync", X11's synchronous mode in Qt 4 and 5, is read by neither; it
// still opens the window, as it did.
constexpr std::string_view qtOptions[] = {"platform",
                                          "platformpluginpath",
                                          "platformtheme",
                                          "plugin",
                                          "qwindowgeometry",
                                          "geometry",
                                          "qwindowtitle",
                                          "title",
                                          "qwindowicon",
                                          "icon",
                                          "reverse",
                                          "session",
                                          "testability",
                                          "style",
                                          "stylesheet",
                                          "widgetcount",
                                          "qdevel",
                                          "qdebug",
                                          "qmljsdebugger",
                                          "display",
                                          "name",
                                          "visual",
                                          "dograb",
                                          "nograb",
                                          "sync"};

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool forTerminal(int argc, const char* const argv[]) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    if (!first.starts_with('-') || first.size() <= 2) return true;
    // A longer word after one dash is Qt's to take or to ignore, as it always was; a single letter
    // (-h, -v) never is.
    if (!first.starts_with("--")) return false;
    const std::string_view name = first.substr(2, first.find('=') - 2);
    return std::ranges::find(qtOptions, name) == std::end(qtOptions);
}

int runInTerminal(int argc, const char* const argv[], char decimalSeparator) {
    // A reader that went away must not end the command unreported: the write then fails with EPIPE
    // and is reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const Reply reply = run(args, decimalSeparator);
    // A standard output the starter closed was put on /dev/null before anything else ran; the
    // result written there would be lost without a word.
    const bool lost = !reply.out.empty() && closedAtStart(STDOUT_FILENO);
    if (lost) errno = EBADF;
    if (lost || !writeAll(STDOUT_FILENO, reply.out)) {
        const std::string error = std::strerror(errno);
        writeAll(STDERR_FILENO, "tolvane: cannot write to standard output: " + error + "\n");
        return noNumber;
    }
    // Nothing is left to report a failure to write standard error to.
    writeAll(STDERR_FILENO, reply.err);
    return reply.status;
}

}  // namespace tolvane::cli
