#pragma once

// How the program ends, every way it can: the main window closed by any means (its close box, the
// exit button, a window manager, another client destroying it), a termination signal, the display
// going away. Whatever the cause and whatever the program is doing at that moment, the end is one
// state that, once begun, stays: every event loop returns, no new one starts, the save runs at
// most once, and only then are the messages written that no box could show.
//
// Qt's own rule (quit when the last window closes) posts a quit event that any window shown or
// any box opened before it is delivered cancels for good: a list that a press in the same batch
// of events drops open keeps the program running with no window. And QCoreApplication::exit()
// ends only the loops running when it is called: an end that begins in a box opened before the
// application's loop has started would be forgotten by that loop. The program therefore keeps the
// end itself, ends its loops at once when the end begins, and does not enter one afterwards.

#include <QObject>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::view {

class DisplayWatch;

// An error that no box can show any more, on the standard error stream: "Tolvane: <text>".
void writeError(const std::string& text);

class Ending : public QObject {
    Q_OBJECT
public:
    Ending();
    ~Ending() override;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    // From now on the window's closing, however it comes, ends the session.
    void watch(QWidget& window);

    // Ends the session at once, as a termination signal asks: every box still open is dismissed,
    // every list is closed, the window is closed and every event loop, nested ones included,
    // returns. Again and again if asked so.
    void endNow();

    // Called from the termination signals' handler, before any event loop could see the signal:
    // the program may be waiting on a display that no longer answers. Safe in a signal handler.
    static void signalArrived() noexcept;

    // Whether the end has begun; no event loop may be entered then.
    bool begun() const { return state_ != State::Running; }

    // To be called when the main event loop has returned (looped), or would have been entered once
    // the end had begun: the close-time save comes next.
    void loopEnded(bool looped);

    // Whether an error must wait for the end rather than open a box: the end was forced, or the
    // event loops are unwinding and could not run one.
    bool errorsDeferred() const { return state_ == State::Forced || state_ == State::Closing; }
    // Keeps an error's text until writeDeferred(): nothing is written before the save.
    void defer(const std::string& text) { deferred_.push_back(text); }
    // Writes the kept texts, oldest first, to the standard error stream.
    void writeDeferred();

    // Closes every list that is open.
    static void closePopups();

    // While set, an exit() called from inside the event loop runs save first and ends the process
    // with status 0, errors going to the standard error stream after it. Qt calls exit() when the
    // X11 connection breaks, as when the X server ends with the session before anyone asked the
    // window to close. An empty function unsets it.
    void saveOnExit(std::function<void()> save);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Running, Closing, Closed, Forced };
    class WindowEvents;

    static void processExiting();
    void windowClosed();
    void closeRequested();
    void dismissBoxes();
    void stopInput();
    void watchDisplayWhileEnding(int x11Socket);
    bool inWindow(const QObject* object) const;

    QWidget* window_ = nullptr;
    State state_ = State::Running;
    bool inputStopped_ = false;
    std::vector<std::string> deferred_;
    std::unique_ptr<WindowEvents> windowEvents_;
    std::function<void()> exitSave_;
    std::thread::id exitThread_;
    // The watch on the X server while a forced end runs, armed by the end or by the signal.
    std::unique_ptr<DisplayWatch> endWatch_;
    static inline std::atomic<DisplayWatch*> armedBySignal_{nullptr};
    static inline std::atomic<int> inSignalArrived_{0};
    static inline Ending* savingOnExit_ = nullptr;
};

}  // namespace tolvane::view
