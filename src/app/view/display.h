#pragma once

// Opening the display, and saying why it could not be opened. Qt tries the windowing platforms
// one after the other (Wayland first when the session names a compositor, then X11) and gives up
// on the process when none opens; a display that accepts the connection and never answers keeps
// it waiting for good. This file knows the order Qt tries them in, asks each display whether
// anything answers there, and watches the start so that a silent display ends it in seconds.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace tolvane::view {

// Constructs the application object, watched (DisplayWatch). When no windowing platform can be
// opened (no graphical session, a display with no server behind it, one that never answers), Qt
// would end the process by abort and leave a core file, or wait for good; instead this writes the
// no-display line on the standard error stream and ends the process with exit code 1. Nothing has
// been written by then. From then on, Qt's messages go to the standard error stream without ever
// waiting for it.
std::unique_ptr<QApplication> openApplication(int& argc, char** argv);

struct DisplaySetting;
// The setting openApplication() opened the display with; nullptr before.
const DisplaySetting* openedDisplaySetting();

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

// The socket a Wayland client connects to, nullopt when the setting names none.
std::optional<std::string> waylandSocketPath(const DisplaySetting& setting);

// Why the platforms Qt tried could not be opened, one reason each, asking each display at most
// for the timeout. With stopAtSilence, the first display Qt would wait on for good ends the list,
// and silent says whether there was one.
struct Diagnosis {
    std::vector<std::string> reasons;
    bool silent = false;
};
Diagnosis diagnose(const DisplaySetting& setting, std::chrono::milliseconds timeout,
                   bool stopAtSilence = false);

// The one line written when no display could be opened.
std::string noDisplayLine(const DisplaySetting& setting, const Diagnosis& diagnosis);

// Watches the start while Qt opens the display, from construction to destruction: when the thread
// that opens it has been waiting for a whole second, the displays Qt tries are asked in its order,
// and when the one it waits on does not answer, onSilence gets the no-display line. A thread that
// is working, however slowly (a loaded machine, a start under valgrind), is never judged; a
// display that answers, however late, is left to Qt.
//
// A watch made to wait starts watching only once armed, from then until its destruction; until
// then its thread sleeps and costs nothing.
class DisplayWatch {
public:
    enum class From { now, armed };
    DisplayWatch(DisplaySetting setting, std::function<void(const std::string& line)> onSilence,
                 From from = From::now);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Starts a watch made to wait; again does nothing. Safe in a signal handler.
    void arm() noexcept;

    // How long a display may stay silent before it counts as never answering.
    static constexpr std::chrono::seconds answerTimeout{4};

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tolvane::view
