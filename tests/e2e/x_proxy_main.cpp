// A forwarding proxy in front of an X server, for the scripts (tests/support/x_proxy.h says what
// it does): prints its display (":M") on a line of its own once it listens, stops the connections
// it has at SIGUSR1, and ends at SIGTERM or SIGINT, its socket and lock file removed.
//
//   tolvane_x_proxy SERVER_DISPLAY [FIRST_ANSWER_DELAY_MS]

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/x_proxy.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tolvane_x_proxy SERVER_DISPLAY [FIRST_ANSWER_DELAY_MS]\n", stderr);
        return 2;
    }
    // Taken by sigwait below, before any thread exists to take them otherwise.
    sigset_t wanted;
    sigemptyset(&wanted);
    for (const int signal : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&wanted, signal);
    pthread_sigmask(SIG_BLOCK, &wanted, nullptr);

    const std::chrono::milliseconds delay(argc == 3 ? std::atol(argv[2]) : 0);
    tolvane::testing::XProxy proxy(argv[1], delay);
    if (proxy.display().empty()) {
        std::fputs("tolvane_x_proxy: no free display number to listen on\n", stderr);
        return 1;
    }
    std::printf("%s\n", proxy.display().c_str());
    std::fflush(stdout);
    for (;;) {
        int signal = 0;
        if (sigwait(&wanted, &signal) != 0) continue;
        if (signal != SIGUSR1) return 0;
        proxy.stall();
    }
}
