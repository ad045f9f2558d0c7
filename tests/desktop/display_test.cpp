// Which platforms Qt tries, what the program says when none opens, and how it asks a display
// whether anything answers: against sockets that take the connection and stay silent, names with
// nothing behind them, and a real X server and a real Wayland compositor, running and stopped.

#include "app/session/display.h"

#include "../support/processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace tolvane::session;
namespace fs = std::filesystem;

// Used wherever a test expects silence, so that case costs 300 ms and not the 30 s given to a live
// server; the expected line in TheLineSaysWhatWasTriedAndWhyEachFailed spells out this same "300
// ms".
constexpr auto shortTimeout = std::chrono::milliseconds(300);

// Builds the setting from a fake command line and a fake environment: argv starts with the program
// name, then the arguments, and a name missing from the map reads as unset through the nullptr the
// lookup returns.
DisplaySetting settingOf(const std::map<std::string, std::string>& environment,
                         std::vector<std::string> arguments = {},
                         std::vector<std::string> pluginDirs = {}) {
    // argv holds char* as main's does; the arguments are taken by value so their data() pointers
    // stay valid while readDisplaySetting runs.
    std::vector<char*> argv{const_cast<char*>("tolvane")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return readDisplaySetting(static_cast<int>(argv.size()), argv.data(), std::move(pluginDirs),
                              [&environment](const char* name) -> const char* {
                                  const auto found = environment.find(name);
                                  return found == environment.end() ? nullptr
                                                                    : found->second.c_str();
                              });
}

// Each case lists the platforms in the order expected: both DISPLAY and WAYLAND_DISPLAY give
// wayland then xcb, a user's list is expected lower-cased with its ":options" and empty entries
// dropped, and --platform wins over QT_QPA_PLATFORM.
TEST(Display, QtTriesWaylandFirstWhenTheSessionNamesACompositorAndTheUsersListAsGiven) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {{}, {}, {"xcb"}},
        {{{"DISPLAY", ":0"}}, {}, {"xcb"}},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, {"wayland", "xcb"}},
        {{{"XDG_SESSION_TYPE", "wayland"}}, {}, {"wayland", "xcb"}},
        {{{"XDG_SESSION_TYPE", "x11"}}, {}, {"xcb"}},
        {{{"QT_QPA_PLATFORM", "Wayland:foo=1;;XCB"}}, {}, {"wayland", "xcb"}},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {"--platform", "offscreen"}, {"offscreen"}},
    };
    // EXPECT rather than ASSERT, so every failing case is reported in one run.
    for (const Case& c : cases) {
        EXPECT_EQ(platformsTried(settingOf(c.environment, c.arguments)), c.tried);
    }
}

// A scratch folder: a runtime folder for sockets and plugin folders with and without plugins.
class Scratch : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so name then holds the new folder's path; a failed
    // ASSERT here stops the test before it uses root.
    void SetUp() override {
        char name[] = "/tmp/tolvane-display-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root = name;
        fs::create_directories(root / "with");
        fs::create_directories(root / "without");
        // The plugin files are empty: what the cases rely on is only that a file of that name is
        // in the folder.
        std::ofstream(root / "with" / "libqwayland-generic.so") << "";
        std::ofstream(root / "with" / "libqxcb.so") << "";
    }
    void TearDown() override {
        // Listening sockets are closed before the folder holding their files is removed.
        for (const int fd : listeners) ::close(fd);
        fs::remove_all(root);
    }

    // A socket that takes connections and never reads or answers.
    std::string silentSocket(const std::string& name) {
        // The zero-filled address keeps a terminating byte, and strncpy cuts a path longer than
        // sun_path minus one.
        const std::string path = (root / name).string();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // The kernel completes connections into the backlog of 8 without accept being called, so a
        // client connects and then waits for a reply that never comes.
        EXPECT_EQ(::listen(fd, 8), 0);
        // The descriptor is kept until TearDown, so the socket goes on taking connections for the
        // whole test.
        listeners.push_back(fd);
        return path;
    }

    // One plugin folder: "with" holds both plugin files, "without" holds none.
    std::vector<std::string> plugins(bool installed) const {
        return {(root / (installed ? "with" : "without")).string()};
    }

    fs::path root;
    std::vector<int> listeners;
};

using NoDisplay = Scratch;

TEST_F(NoDisplay, TheLineSaysWhatWasTriedAndWhyEachFailed) {
    // The scratch folder doubles as XDG_RUNTIME_DIR, so a bare WAYLAND_DISPLAY such as
    // "nothing-here" is expected to resolve to runtime + "/nothing-here"; the case without a
    // runtime folder gives the full path instead.
    const std::string runtime = root.string();
    silentSocket("silent-compositor");
    const std::string prefix =
        "Tolvane: needs a graphical session, but no display could be opened (";
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool pluginsInstalled;
        std::string reasons;
    };
    const Case cases[] = {
        {"nothing set", {}, true, "X11: DISPLAY is not set; Wayland: WAYLAND_DISPLAY is not set"},
        {"no compositor at the socket",
         {{"WAYLAND_DISPLAY", "nothing-here"}, {"XDG_RUNTIME_DIR", runtime}},
         true,
         "Wayland: no compositor at " + runtime + "/nothing-here; X11: DISPLAY is not set"},
        {"no compositor and no plugin",
         {{"WAYLAND_DISPLAY", runtime + "/nothing-here"}},
         false,
         "Wayland: no compositor at " + runtime +
             "/nothing-here, and Qt's Wayland plugin, qt6-wayland, is not installed; X11: "
             "DISPLAY is not set"},
        {"a compositor that takes the connection and never answers",
         {{"WAYLAND_DISPLAY", "silent-compositor"}, {"XDG_RUNTIME_DIR", runtime}},
         true,
         "Wayland: the compositor at " + runtime +
             "/silent-compositor did not answer within 300 ms; X11: DISPLAY is not set"},
        {"no plugin, whatever the compositor does",
         {{"WAYLAND_DISPLAY", "silent-compositor"}, {"XDG_RUNTIME_DIR", runtime}},
         false,
         "Wayland: Qt's Wayland plugin, qt6-wayland, is not installed; X11: DISPLAY is not set"},
        {"a Wayland session without a runtime folder",
         {{"XDG_SESSION_TYPE", "wayland"}},
         true,
         "Wayland: XDG_RUNTIME_DIR is not set; X11: DISPLAY is not set"},
        {"a platform of the user's",
         {{"QT_QPA_PLATFORM", "eglfs"}},
         true,
         "QT_QPA_PLATFORM=eglfs; eglfs: could not be opened"},
        {"the user's X11 only",
         {{"QT_QPA_PLATFORM", "xcb"}},
         true,
         "QT_QPA_PLATFORM=xcb; X11: DISPLAY is not set"},
        {"no X11 plugin",
         {{"DISPLAY", ":0"}},
         false,
         "X11: Qt's X11 plugin, in libqt6gui6, is not installed; Wayland: WAYLAND_DISPLAY is "
         "not set"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case's name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        const DisplaySetting setting = settingOf(c.environment, {}, plugins(c.pluginsInstalled));
        // Each expected line is the fixed prefix, the reasons in the order the platforms are
        // tried, and a closing parenthesis.
        EXPECT_EQ(noDisplayLine(setting, diagnose(setting, shortTimeout)),
                  prefix + c.reasons + ")");
    }
}

// The watch ends the start only for a display that Qt would wait on: the first of its platforms
// that it can connect to, when that one is silent.
TEST_F(NoDisplay, OnlyTheFirstDisplayQtCanReachDecides) {
    const std::string runtime = root.string();
    silentSocket("silent-compositor");
    // Calls diagnose with its third argument true and keeps only its silent verdict.
    const auto silent = [&](const std::map<std::string, std::string>& environment,
                            bool pluginsInstalled) {
        return diagnose(settingOf(environment, {}, plugins(pluginsInstalled)), shortTimeout, true)
            .silent;
    };
    const std::map<std::string, std::string> silentWayland = {
        {"WAYLAND_DISPLAY", "silent-compositor"}, {"XDG_RUNTIME_DIR", runtime}};
    EXPECT_TRUE(silent(silentWayland, true));
    // Without its plugin Qt goes on to X11, which has no display here.
    EXPECT_FALSE(silent(silentWayland, false));
    // A platform nothing here can ask is left to Qt.
    auto eglfsFirst = silentWayland;
    // eglfs is put ahead of Wayland, so the silent compositor is no longer the first platform.
    eglfsFirst["QT_QPA_PLATFORM"] = "eglfs;wayland";
    EXPECT_FALSE(silent(eglfsFirst, true));
}

// --- Real servers ---

class Server {
public:
    // The destructor stops the server, so a failed ASSERT that leaves the test early does not
    // leave it running.
    ~Server() { stop(); }
    // SIGCONT comes first because a process stopped by pause would leave SIGTERM pending and
    // waitpid would block; pid_ set to -1 makes a second call, as from the destructor, return at
    // once.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // SIGSTOP leaves the server's socket open, so connections are still accepted but nothing
    // replies: the Silent case.
    void pause() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }

protected:
    pid_t pid_ = -1;
};

// A private Xvfb; its display number comes back through -displayfd.
class Xvfb : public Server {
public:
    std::string start() {
        // The pid is stored so that stop and the destructor end this Xvfb.
        const tolvane::testing::StartedXvfb server = tolvane::testing::startXvfb();
        pid_ = server.pid;
        return server.display;
    }
};

// A headless Weston with its socket in the given runtime folder.
class Weston : public Server {
public:
    std::string start(const fs::path& runtime) {
        const fs::path socket = runtime / "wayland-test";
        // If fork fails pid_ is -1 and stop does nothing; in the child a failed exec ends with
        // status 127.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const std::string log = "--log=" + (runtime / "weston.log").string();
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-test",
                     "--no-config", "--idle-time=0", log.c_str(), nullptr);
            ::_exit(127);
        }
        // Waits up to 600 × 100 ms = 60 s for the socket to appear, and returns an empty string if
        // it never does.
        for (int i = 0; i < 600 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
        return fs::exists(socket) ? socket.string() : std::string();
    }
};

TEST(RealDisplays, AnXServerAnswersUntilItStops) {
    Xvfb server;
    const std::string display = server.start();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    // The order matters: Answered while running, Silent while stopped, Absent once the process has
    // been reaped.
    EXPECT_EQ(askX11(display, 30s), Answer::Answered);
    server.pause();
    EXPECT_EQ(askX11(display, shortTimeout), Answer::Silent);
    server.resume();
    server.stop();
    EXPECT_EQ(askX11(display, 30s), Answer::Absent);
}

TEST_F(Scratch, AWaylandCompositorAnswersUntilItStops) {
    // The scratch folder is set to owner read, write and execute only before it becomes Weston's
    // runtime folder.
    fs::permissions(root, fs::perms::owner_all);
    Weston server;
    const std::string socket = server.start(root);
    ASSERT_FALSE(socket.empty()) << "weston did not start";
    // The same three answers as for X11, asked through the Wayland socket path that start
    // returned.
    EXPECT_EQ(askWayland(socket, 30s), Answer::Answered);
    server.pause();
    EXPECT_EQ(askWayland(socket, shortTimeout), Answer::Silent);
    server.resume();
    server.stop();
    EXPECT_EQ(askWayland(socket, 30s), Answer::Absent);
}

}  // namespace
