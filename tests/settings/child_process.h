#pragma once

// Runs a piece of a test in a child process: for what must not outlive it (another user's ids) or
// what might hang (a load that waits on a pipe). The child's report is the text it returns.

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace tolvane::fixtures {

struct ChildResult {
    bool finished = false;  // ended by itself before the limit
    int status = 0;         // as waitpid gives it
    std::string report;

    bool ok() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// The limit is for a hang only: a child that is merely slow on a loaded machine is waited for.
inline ChildResult inChild(const std::function<std::string()>& body,
                           std::chrono::seconds hangLimit = std::chrono::seconds(120)) {
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        int code = 0;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
            code = 2;
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            result.finished = true;
            break;
        }
        result.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

// The ids of the user nobody, for a file or a process of another user.
inline uid_t nobodyUid() {
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}
inline gid_t nobodyGid() {
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_gid : 65534;
}

// In a child: becomes nobody for good. False where the process may not change its ids.
inline bool becomeNobody() {
    const gid_t gid = nobodyGid();
    const uid_t uid = nobodyUid();
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

}  // namespace tolvane::fixtures
