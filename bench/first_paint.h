#pragma once

// Ends a start-up measurement: right after the window has been painted once in the state that
// counts, the moment is printed as "first-paint NANOSECONDS" on the steady clock (the monotonic
// clock every process shares) and the event loop quits. A watchdog fails the run if that never
// happens.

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
        : QObject(&window), window_(window), ready_(std::move(ready)) {
        window.installEventFilter(this);
        // A run that never paints is a failure to measure, not a slow run.
        QTimer::singleShot(watchdogMs, this, [] {
            std::fputs("no paint within the watchdog's time\n", stderr);
            std::_Exit(2);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window paints itself first and its children right after within the same update;
        // the queued quit runs once that whole update has been drawn.
        if (watched == &window_ && event->type() == QEvent::Paint && !done_ && ready_()) {
            done_ = true;
            QMetaObject::invokeMethod(qApp, &FirstPaint::painted, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void painted() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("first-paint %lld\n",
                    static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    // Long enough for a run under valgrind on a busy machine.
    static constexpr int watchdogMs = 120000;
    QWidget& window_;
    std::function<bool()> ready_;
    bool done_ = false;
};

// ready() says whether a paint now shows the state the measurement waits for.
inline void quitAfterFirstPaint(QWidget& window, std::function<bool()> ready) {
    new FirstPaint(window, std::move(ready));
}

}  // namespace tolvane::bench
