#pragma once

// How the program ends, every way it can: the main window closed by any means, a termination
// signal, a window-manager close while an error box blocks the window, no display to open.
//
// Qt's own rule (quit when the last window closes) posts a quit event that any window shown or
// any box opened before it is delivered cancels for good: a list that a press in the same batch
// of events drops open keeps the program running with no window. The program therefore ends its
// event loop itself, at once, when the main window closes, and closes whatever list or box is
// still open.

#include <QApplication>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tolvane::view {

// Constructs the application object. When no windowing platform can be opened (no graphical
// session, a display with no server behind it), Qt would end the process by abort and leave a
// core file; instead this says so in one line on the standard error stream and ends the process
// with exit code 1. Nothing has been written by then.
std::unique_ptr<QApplication> openApplication(int& argc, char** argv);

// The one line written when no display can be opened, for the environment given.
std::string noDisplayMessage(const char* display, const char* platform);

// An error that no box can show any more, on the standard error stream: "Tolvane: <text>".
void writeError(const std::string& text);

class Ending : public QObject {
    Q_OBJECT
public:
    // Watches the main window; from now on its closing ends the event loop.
    explicit Ending(QWidget& window);
    ~Ending() override;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    // Ends the session at once, as a termination signal asks: every box still open is dismissed
    // and its text written to the standard error stream, every list is closed, the window is
    // closed and every event loop, nested ones included, returns.
    void endNow();

    // To be called when the main event loop has returned: the window has closed and the close-time
    // save comes next.
    void loopEnded();

    // Whether an error must go to the standard error stream rather than into a box: the end was
    // forced, or the event loops are unwinding and could not run a box.
    bool errorsToStderr() const { return state_ == State::Forced || state_ == State::Closing; }

    // Closes every list that is open.
    static void closePopups();

    // While set, an exit() called from inside the event loop runs save first and ends the process
    // with status 0, errors going to the standard error stream. Qt calls exit() when the X11
    // connection breaks, as when the X server ends with the session before anyone asked the
    // window to close. An empty function unsets it.
    void saveOnExit(std::function<void()> save);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Running, Closing, Closed, Forced };
    class CloseWhileBlocked;

    static void processExiting();
    void windowClosed();
    void closeRequested();
    void dismissBoxes();
    void stopInput();
    bool inWindow(const QObject* object) const;

    QWidget& window_;
    State state_ = State::Running;
    bool inputStopped_ = false;
    std::unique_ptr<CloseWhileBlocked> closeWhileBlocked_;
    std::function<void()> exitSave_;
    std::thread::id exitThread_;
    static inline Ending* savingOnExit_ = nullptr;
};

}  // namespace tolvane::view
