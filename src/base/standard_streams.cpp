#include "base/standard_streams.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace tolvane {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Which of the three the starter had closed, for whoever must not take /dev/null for the real one.
bool closedByStarter[3] = {false, false, false};

// A pipe, a FIFO or a terminal can keep a writer waiting; a regular file cannot, and a socket
// cannot be opened again through its name.
bool mayBlock(int fd) {
    struct stat status{};
    return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// A description of its own: O_NONBLOCK set on the inherited one would reach every other process
// that shares it, the parent's shell included. A pipe whose reader has gone cannot be opened for
// writing (ENXIO); a write to it fails at once anyway, so it stays as it is.
void reopenWithoutBlocking(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    if (own != fd) {
        ::dup2(own, fd);
        ::close(own);
    }
}

}  // namespace

bool prepareStandardStreams() {
    bool(&opened)[3] = closedByStarter;
    for (int fd = 0; fd <= 2; ++fd) {
        if (isOpen(fd)) continue;
        // The lowest free number is this one: the ones below it are open by now.
        const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (null != fd) {
            if (null >= 0) ::close(null);
            return false;
        }
        opened[fd] = true;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!opened[2] && mayBlock(2)) reopenWithoutBlocking(2);
    return true;
}

bool closedAtStart(int fd) { return fd >= 0 && fd <= 2 && closedByStarter[fd]; }

void writeStandardError(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    std::string_view rest = line;
    bool socket = true;
    while (!rest.empty()) {
        ssize_t written = -1;
        if (socket) {
            written = ::send(2, rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (written < 0 && errno == ENOTSOCK) {
                socket = false;
                continue;
            }
        } else {
            written = ::write(2, rest.data(), rest.size());
        }
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace tolvane
