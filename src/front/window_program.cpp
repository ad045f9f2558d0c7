#include "front/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace tolvane::front {

std::vector<std::string> windowProgramCandidates(const std::string& self) {
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    return {folder + "tolvane-window", folder + TOLVANE_WINDOW_FROM_BINDIR};
}

std::string startWindow(char* argv[]) {
    // The file the kernel started, whatever name or link it was started by. A program replaced
    // while it runs is named with " (deleted)" after its name; its folder is still the one.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof self) {
        return std::string("cannot find the window's program: /proc/self/exe: ") +
               std::strerror(length < 0 ? errno : ENAMETOOLONG);
    }
    std::string failed;
    for (const std::string& program :
         windowProgramCandidates(std::string(self, static_cast<std::size_t>(length)))) {
        ::execve(program.c_str(), argv, environ);
        failed = program + ": " + std::strerror(errno);
        // A program that is there but cannot be started is the answer; only a missing one sends
        // us on to the next place.
        if (errno != ENOENT) break;
    }
    return "cannot start the window's program " + failed;
}

}  // namespace tolvane::front
