#pragma once

// How the program ends, every way it can: the main window closed by any means (its close box, the
// exit button, a window manager, another client destroying it), a termination signal, the display
// going away. Whatever the cause and whatever the program is doing at that moment, the end is one
// state that, once begun, stays: every event loop returns, no new one starts, the save runs at
// most once, and only then are the messages written that no box could show.
//
// The end begins on the request itself: the window's close event, the X server's word that the
// window was destroyed, a signal, Qt's exit on a lost display. Never on a later effect such as the
// window being hidden, which a toolkit may do, undo and redo as it re-creates its native windows.
//
// Every message box the program shows goes through errorSink(), and one rule decides, by the state
// of the end alone, whether a text is shown in a box or kept for the standard error stream:
// - while the program runs (the end has not begun), in a box;
// - from the moment the end has begun until the application's loop has returned, kept;
// - after that, during the save: in a box only when the end began as the close of the window while
//   the application's loop was running and nothing has forced it since (the save's own box, which
//   the user can read and close); after a destroyed window, a signal, a lost display, or a close
//   before the application's loop ever ran, kept.
// The box of that save is the one event loop entered once the end has begun. The kept texts are
// written after the save, oldest first.
//
// Qt's own rule (quit when the last window closes) posts a quit event that any window shown or
// any box opened before it is delivered cancels for good: a list that a press in the same batch
// of events drops open keeps the program running with no window. And QCoreApplication::exit()
// ends only the loops running when it is called (and, before the application's loop has ever
// run, every loop after it at once): the program therefore keeps the end itself, ends its loops
// at once when the end begins, and does not enter one afterwards.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controls.h"

class QApplication;
struct xcb_connection_t;

namespace tolvane::session {

class ConnectionQuestion;
class DisplayWatch;

// An error that no box can show any more, on the standard error stream: "Tolvane: <text>".
void writeError(const std::string& text);

class Ending : public QObject {
    Q_OBJECT
public:
    // x11: the program's own connection to the X server (null on another platform), which the
    // end watches (see endWatchAnswerTimeout).
    explicit Ending(xcb_connection_t* x11 = nullptr);
    // May outlive the application object, so that the end's watch also covers Qt's teardown.
    ~Ending() override;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    // From now on the window's closing, however it comes, ends the session.
    void watch(QWidget& window);

    // The program's error sink, and the only place that opens a message box: by the rule above,
    // each text is shown in a modal critical box captioned with the application title over the
    // window that parent() names at that moment (asked only when a box is shown), or kept.
    ErrorSink errorSink(std::function<QWidget*()> parent);

    // Runs the application's event loop unless the end has already begun, and returns once it
    // has: the close-time save comes next.
    void runLoop();

    // Ends the session at once, as a termination signal asks: every box still open is dismissed,
    // every list is closed, the window is closed and every event loop, nested ones included,
    // returns. Again and again if asked so.
    void endNow();

    // Called from the termination signals' handler, before any event loop could see the signal:
    // the program may be waiting on a display that no longer answers. Safe in a signal handler.
    static void signalArrived() noexcept;

    // Whether the end has begun; no event loop may be entered then.
    bool begun() const { return state_ != State::Running; }

    // Writes the kept texts, oldest first, to the standard error stream.
    void writeDeferred();

    // Closes every list that is open.
    static void closePopups();

    // Destroys the application object, Qt's hold on the display with it: the watch lets go of
    // the connection first.
    void closeApplication(std::unique_ptr<QApplication> application);

    // While set, an exit() called from inside the event loop runs save first and ends the process
    // with status 0, errors going to the standard error stream after it. Qt calls exit() when the
    // X11 connection breaks, as when the X server ends with the session before anyone asked the
    // window to close, or when the end's watch has cut a connection that stopped answering. An
    // empty function leaves only the rest: the kept texts, then status 0, for as long as the
    // ending lives.
    void saveOnExit(std::function<void()> save);

    // Once the end has begun, when the program has been waiting on something for a whole second,
    // the X server is asked on the program's own connection; when no answer comes within this
    // long, the connection is cut, and the end goes on as with a lost display. So a signal's end
    // (or any end) waits for the display at most about a second and this long, whatever the
    // display does: answers slowly, stops (a frozen server), or stops moving on this connection
    // alone while answering others (a stuck forwarded channel, a link a NAT dropped).
    static constexpr std::chrono::seconds endWatchAnswerTimeout{4};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Running: no end yet. Unwinding: the end has begun and the loops are returning. Saving: the
    // application's loop has returned (or was never entered): the save, then the kept texts.
    enum class State { Running, Unwinding, Saving };
    class WindowEvents;

    static void processExiting();
    // The end begins: by the window's close event, or forced (any other way).
    void closeBegins();
    void forcedBegins();
    void closeRequested();
    void windowDestroyed();
    void unwind();
    void report(const std::string& text, const std::function<QWidget*()>& parent);
    bool boxAllowed() const;
    void dismissBoxes();
    void stopInput();
    bool inWindow(const QObject* object) const;

    // The ending outlives the window: Qt's teardown comes after it.
    QPointer<QWidget> window_;
    State state_ = State::Running;
    // The end began as the close of the window while the application's loop ran, and nothing
    // forced it since.
    bool closedWhileRunning_ = false;
    bool loopRunning_ = false;
    bool inputStopped_ = false;
    std::vector<std::string> deferred_;
    std::unique_ptr<WindowEvents> windowEvents_;
    std::function<void()> exitSave_;
    std::thread::id exitThread_;
    // The watch on the X server once the end has begun, armed by the end or by a signal, and the
    // question it asks on the program's own connection.
    std::unique_ptr<ConnectionQuestion> question_;
    std::unique_ptr<DisplayWatch> endWatch_;
    static inline std::atomic<DisplayWatch*> armedBySignal_{nullptr};
    static inline std::atomic<int> inSignalArrived_{0};
    static inline std::atomic<bool> signalled_{false};
    static inline Ending* savingOnExit_ = nullptr;
};

}  // namespace tolvane::session
