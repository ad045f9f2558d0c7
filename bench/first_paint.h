#pragma once

// Ends a start-up measurement: right after the window has been painted once in the state that
// counts, the moment is printed as "first-paint NANOSECONDS" on the steady clock (the monotonic
// clock every process shares) and the event loop quits. A watchdog fails the run if that never
// happens.
//
// With TOLVANE_BENCH_SETTLE_MS set, the run goes on until the window has settled: until nothing
// has been painted for that many milliseconds. A window system may expose the window again right
// after its first paint (X servers do), and whatever the program then paints anew belongs to its
// start-up too.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace tolvane::bench {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::function<bool()> ready)
        : QObject(&window),
          window_(window),
          ready_(std::move(ready)),
          settleMs_(qEnvironmentVariableIntValue("TOLVANE_BENCH_SETTLE_MS")) {
        window.installEventFilter(this);
        // A run that never paints is a failure to measure, not a slow run.
        QTimer::singleShot(watchdogMs, this, [] {
            std::fputs("no paint within the watchdog's time\n", stderr);
            std::_Exit(2);
        });
        quiet_.setSingleShot(true);
        connect(&quiet_, &QTimer::timeout, qApp, &QCoreApplication::quit);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // The window paints itself first and its children right after within the same update;
        // the queued report runs once that whole update has been drawn.
        if (!done_ && watched == &window_ && ready_()) {
            done_ = true;
            QMetaObject::invokeMethod(this, &FirstPaint::painted, Qt::QueuedConnection);
        } else if (quiet_.isActive()) {
            // Any widget painted again: the window has not settled yet.
            quiet_.start();
        }
        return false;
    }

private:
    void painted() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("first-paint %lld\n",
                    static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        if (settleMs_ <= 0) {
            QCoreApplication::quit();
            return;
        }
        qApp->installEventFilter(this);
        quiet_.start(settleMs_);
    }

    // Long enough for a run under valgrind on a busy machine.
    static constexpr int watchdogMs = 120000;
    QWidget& window_;
    std::function<bool()> ready_;
    const int settleMs_;
    QTimer quiet_;
    bool done_ = false;
};

// ready() says whether a paint now shows the state the measurement waits for.
inline void quitAfterFirstPaint(QWidget& window, std::function<bool()> ready) {
    new FirstPaint(window, std::move(ready));
}

}  // namespace tolvane::bench
