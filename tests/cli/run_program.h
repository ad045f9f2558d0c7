#pragma once

// Runs a program as a terminal or a script would, with no display: in a working directory of the
// test's, with this process's environment less the display's and the locale's variables, plus
// those the test names, which replace any of the same name. What it writes to standard output and
// standard error is read back.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tolvane::fixtures {

// Where the program's standard output goes.
enum class Stdout {
    file,      // a file, read back into Ran::out
    closed,    // no descriptor 1 at all
    full,      // /dev/full: every write fails with ENOSPC
    noReader,  // a pipe whose reading end is already closed: EPIPE, or SIGPIPE
};

struct Ran {
    bool finished = false;  // ended by itself before the hang limit
    int status = -1;        // exit status, or -1 when it did not exit (a signal, a hang)
    int signal = 0;         // the signal that ended it, if one did
    std::string out, err;
};

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment of this process without what names a display or a locale: a test that forgets
// to name one must not get the developer's.
inline std::vector<std::string> baseEnvironment() {
    constexpr std::string_view dropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "LANG=", "LANGUAGE=", "LOCPATH="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        bool keep = !variable.starts_with("LC_");
        for (const std::string_view name : dropped) keep = keep && !variable.starts_with(name);
        if (keep) environment.emplace_back(variable);
    }
    return environment;
}

// The limit is for a hang only: a program that is merely slow on a loaded machine is waited for.
inline Ran runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& workDir, const std::filesystem::path& scratch,
                      Stdout stdoutKind = Stdout::file,
                      std::chrono::seconds hangLimit = std::chrono::seconds(120)) {
    const std::filesystem::path outFile = scratch / "stdout", errFile = scratch / "stderr";
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The test's variables replace this process's of the same name.
    std::vector<std::string> envText = baseEnvironment();
    for (const std::string& variable : environment) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(envText, [&name](const std::string& e) { return e.starts_with(name); });
    }
    envText.insert(envText.end(), environment.begin(), environment.end());
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (stdoutKind == Stdout::noReader) {
        if (::pipe(pipeFds) != 0) return {};
        ::close(pipeFds[0]);
    }
    Ran run;
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::chdir(workDir.c_str()) != 0) ::_exit(120);
        int out = -1;
        switch (stdoutKind) {
            case Stdout::file:
                out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            case Stdout::full:
                out = ::open("/dev/full", O_WRONLY);
                break;
            case Stdout::noReader:
                out = pipeFds[1];
                break;
            case Stdout::closed:
                break;
        }
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0) ::_exit(121);
        if (stdoutKind == Stdout::closed) {
            ::close(1);
        } else if (out < 0 || ::dup2(out, 1) < 0) {
            ::_exit(122);
        }
        // What the test itself ignores, the program would inherit.
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(123);
    }
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);

    int waited = 0;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(hangLimit);
    if (pidfd >= 0 && ::poll(&ended, 1, static_cast<int>(limit.count())) == 0) {
        ::kill(pid, SIGKILL);
    } else {
        run.finished = true;
    }
    if (pidfd >= 0) ::close(pidfd);
    ::waitpid(pid, &waited, 0);
    if (WIFEXITED(waited)) run.status = WEXITSTATUS(waited);
    if (WIFSIGNALED(waited)) run.signal = WTERMSIG(waited);
    if (stdoutKind == Stdout::file) run.out = readWhole(outFile);
    run.err = readWhole(errFile);
    return run;
}

}  // namespace tolvane::fixtures
