#pragma once

// Opening the display, and saying why it could not be opened. Qt tries the windowing platforms
// one after the other (Wayland first when the session names a compositor, then X11) and gives up
// on the process when none opens; a display that accepts the connection and never answers keeps
// it waiting for good. This file knows the order Qt tries them in, asks each display whether
// anything answers there, and watches the start, so that a display that stays silent ends it
// after a bounded wait, and a display that is only slow (a server grab, a long link) is waited for.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;
struct xcb_connection_t;

namespace tolvane::session {

// What opening the display gives the rest of the program.
struct OpenedDisplay {
    std::unique_ptr<QApplication> application;
    // The program's own connection to the X server, which Qt holds; null on any other platform.
    xcb_connection_t* x11 = nullptr;
};

// Constructs the application object, watched (DisplayWatch). When no windowing platform can be
// opened (no graphical session, a display with no server behind it, one that stays silent for
// startPatience), Qt would end the process by abort and leave a core file, or wait for good;
// instead this writes the no-display line on the standard error stream and ends the process with
// exit code 1. Nothing has been written by then. From then on, Qt's messages go to the standard
// error stream without ever waiting for it.
OpenedDisplay openApplication(int& argc, char** argv);

// How long the start waits for a display that takes the connection and does not answer yet: an X
// server grabbed by another client (a window manager moving a window, a screenshot tool's region
// picker) answers no new client until the grab ends, and a remote display over a slow link
// answers late.
inline constexpr std::chrono::seconds startPatience{30};

// What Qt reads to choose and open a platform, read the same way.
struct DisplaySetting {
    // -platform or QT_QPA_PLATFORM when the user chose, with where it came from ("-platform",
    // "QT_QPA_PLATFORM"); empty for Qt's own choice.
    std::string platform;
    std::string platformSource;
    // -display or DISPLAY, with its source ("-display", "DISPLAY"); nullopt when neither is set.
    std::optional<std::string> x11Display;
    std::string x11DisplaySource = "DISPLAY";
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    bool waylandSession = false;                // XDG_SESSION_TYPE=wayland
    bool waylandSocket = false;                 // WAYLAND_SOCKET: a connection handed over
    std::optional<std::string> runtimeDir;      // XDG_RUNTIME_DIR
    // The folders Qt looks for platform plugins in, as the environment and the arguments name
    // them, and Qt's own, asked only when a reason is needed (the answer is not free).
    std::vector<std::string> pluginDirs;
    std::function<std::string()> qtPluginDir;
};

// Reads the environment and the arguments Qt will read. lookup returns an environment
// variable, nullptr when it is not set.
DisplaySetting readDisplaySetting(int argc, char** argv, std::vector<std::string> pluginDirs,
                                  const std::function<const char*(const char*)>& lookup);

// The platform names Qt tries, in its order: the user's list, else Wayland when the session names
// a compositor, then X11.
std::vector<std::string> platformsTried(const DisplaySetting& setting);

// What a display did when asked.
enum class Answer {
    Absent,    // nothing takes the connection (or the name is no display's)
    Silent,    // the connection is taken, and nothing answers within the time given
    Answered,  // something answered, even if to refuse
};

// Connects as a client would, asks for the first answer and waits for it at most this long. Both
// run on a thread of their own, so that not even a name look-up can keep the caller waiting.
Answer askX11(const std::string& display, std::chrono::milliseconds timeout);
Answer askWayland(const std::string& socketPath, std::chrono::milliseconds timeout);
// Asks on a connection that is already open (the program's own, which Qt's threads share): a
// connection that has stopped moving is silent even where the server answers new clients. The
// question is the input focus, whose reply is kept for its request's number by whichever thread
// reads the connection. A connection that has already broken counts as answered: its owner sees
// that for itself.
class ConnectionQuestion {
public:
    explicit ConnectionQuestion(xcb_connection_t* connection);
    // From any thread, on a thread of its own: a write the server does not take counts as
    // silence too.
    Answer ask(std::chrono::milliseconds timeout) const;
    // From now on nothing is asked on the connection; a question under way is waited for. Call it
    // before the connection is closed.
    void withdraw();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The socket a Wayland client connects to, nullopt when the setting names none.
std::optional<std::string> waylandSocketPath(const DisplaySetting& setting);

// Why the platforms Qt tried could not be opened, one reason each, asking each display at most
// for the timeout (a silent one's reason says how long it was waited for). With stopAtSilence, the
// first display Qt would wait on for good ends the list, and silent says whether there was one.
struct Diagnosis {
    std::vector<std::string> reasons;
    bool silent = false;
};
Diagnosis diagnose(const DisplaySetting& setting, std::chrono::milliseconds timeout,
                   bool stopAtSilence = false);

// The one line written when no display could be opened.
std::string noDisplayLine(const DisplaySetting& setting, const Diagnosis& diagnosis);

// Watches a thread that waits on a display: when the thread that made the watch has been waiting
// (doing no work) for a whole second, the watch asks the display, and when the display does not
// answer, onSilence gets what the question said. A thread that is working, however slowly (a
// loaded machine, a start under valgrind), is never judged; a display that answers, however late,
// is left alone, and asked again only after another second of waiting.
//
// A watch made to wait starts watching only once armed, from then until its destruction; until
// then its thread sleeps and costs nothing.
class DisplayWatch {
public:
    // Asks the display, waiting for its answer as long as the question allows: nullopt when it
    // answered, else what to say of its silence.
    using Question = std::function<std::optional<std::string>()>;
    enum class From { now, armed };
    DisplayWatch(Question question, std::function<void(const std::string& said)> onSilence,
                 From from = From::now);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Starts a watch made to wait; again does nothing. Safe in a signal handler.
    void arm() noexcept;

    // How long a display is given to answer when asked where nothing but the answer is awaited:
    // to find the reasons of a start that Qt gave up.
    static constexpr std::chrono::seconds answerTimeout{4};

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tolvane::session
