#include "app/session/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace tolvane::session {

namespace {

constexpr std::array<int, 3> endingSignals{SIGTERM, SIGINT, SIGHUP};
// Written by the handler, read by the event loop. Never closed: a signal may arrive until the
// process has ended.
std::array<int, 2> signalPipe{-1, -1};
volatile std::sig_atomic_t signalReceived = 0;
std::atomic<void (*)() noexcept> handlerHook{nullptr};

void onEndingSignal(int) {
    const int saved = errno;
    signalReceived = 1;
    if (const auto hook = handlerHook.load()) hook();
    const char byte = 1;
    // Full after a storm of signals: one byte waiting is as good as many.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0,
                                          signalPipe.data()) != 0)
        signalPipe = {-1, -1};
    struct sigaction action{};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Every handler blocks the others, so a storm of them never nests.
    for (const int signal : endingSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals) {
        // A signal ignored when the program was started stays ignored: that is what nohup asks
        // for with SIGHUP, and a shell that starts a job in the background with SIGINT.
        struct sigaction before{};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    // The terminal program that starts the window holds them from its first instruction; one that
    // came while the window was loaded is handled now.
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : endingSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

void TerminationSignals::alsoInHandler(void (*hook)() noexcept) { handlerHook.store(hook); }

void TerminationSignals::listen(std::function<void()> onSignal) {
    if (signalPipe[1] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, qApp,
                     [onSignal = std::move(onSignal)] {
                         char bytes[64];
                         while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
                         }
                         if (onSignal) onSignal();
                     });
}

bool TerminationSignals::received() const { return signalReceived != 0; }

// The handlers stay: the default action would end the program, before its end had run, at the
// next signal of a storm.
TerminationSignals::~TerminationSignals() = default;

}  // namespace tolvane::session
