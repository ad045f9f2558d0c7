#pragma once

// What tests that start processes of their own share: a private Xvfb, and a pipe or terminal
// filled to the brim, as a reader that never reads leaves it.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace tolvane::testing {

struct StartedXvfb {
    pid_t pid = -1;
    std::string display;  // ":N", empty when the server did not come up
};

// Starts a private Xvfb that picks a free display number itself and hands it back through
// -displayfd; its own log is not the test's. It ends with the test process, however that ends.
// Waits for the number as long as only a hang would take.
inline StartedXvfb startXvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    StartedXvfb started;
    started.pid = ::fork();
    if (started.pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        // The end that Xvfb writes to is its own from here on.
        const int out = ::dup(fds[1]);
        const std::string fd = std::to_string(out);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    pollfd ready{fds[0], POLLIN, 0};
    while (::poll(&ready, 1, 60000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) started.display = ":" + number;
    return started;
}

// Fills what a writer may put into fd before it would have to wait.
inline void fillUntilFull(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes of a terminal's buffer take single bytes only.
    while (::write(fd, "x", 1) > 0) {
    }
    ::fcntl(fd, F_SETFL, flags);
}

}  // namespace tolvane::testing
