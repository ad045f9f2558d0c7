#pragma once

// The signals that end a session, caught for the program's own end.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tolvane::session {

// SIGTERM, SIGINT and SIGHUP, caught from construction on and for the rest of the process: a
// session that ends sends them, sometimes by the hundred, and none may end the program before its
// end has run (the save, then its messages). Once listen() has been called, each arrival calls
// onSignal from the event loop, whichever loop is running (a box's included). Construct it before
// the application object, so that a signal that comes while the toolkit starts is kept too. A
// signal that was ignored when the program started (nohup) stays ignored; one held when it started
// is let through from construction on.
class TerminationSignals {
public:
    TerminationSignals();
    // Stops calling onSignal; the signals stay caught.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Needs the application object.
    void listen(std::function<void()> onSignal);

    // Also calls hook at each arrival, from the signal handler itself: for what cannot wait for
    // an event loop. The hook must be safe in a signal handler.
    static void alsoInHandler(void (*hook)() noexcept);

    // Whether one of the signals has arrived, also when no event loop has run since.
    bool received() const;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tolvane::session
