// What starting costs: a terminal command (`tolvane video-rate ...`) against /bin/true, the floor
// of any program; and the window's start-up offscreen to its first paint, as the terminal program
// starts it (by exec of the window's program) against the window's program started directly, to
// see what the terminal program in front of the window costs it. The window's program is the
// start-up probe (bench/startup_probe, which ends after its first paint), put beside a copy of the
// terminal program under the name it starts.
//
// Instructions are counted once for each under callgrind, from the first instruction to the exit;
// the terminal program's share of the window's start up to its exec, which callgrind does not
// follow into the new program. Wall times and CPU times (user and system, the kernel's work of
// exec and of page faults included) come from rounds that run each subject once, in an order that
// turns from round to round, as the median of the rounds' ratios with their spread.
//
//   terminal_start [--runs N] [--no-callgrind] TRUE TOLVANE STARTUP_PROBE
//
// Exits non-zero only when a run fails or a figure cannot be had.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "measuring.h"

namespace {

namespace fs = std::filesystem;
using tolvane::bench::callgrindTotal;
using tolvane::bench::quantile;
using tolvane::bench::readFile;
using tolvane::bench::ScratchDir;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command measured: the first example of the manual page.
const std::vector<std::string> command{"video-rate", "--length", "1:32:10", "--size",
                                       "700",        "--audio",  "128"};

struct Subject {
    std::string name;
    std::vector<std::string> args;  // the program first
    std::vector<double> wallMs;     // one per round
    std::vector<double> cpuMs;      // one per round
    unsigned long long instructions = 0;
};

struct Times {
    double wallMs = 0, cpuMs = 0;
};

[[noreturn]] void usage() {
    std::fputs("usage: terminal_start [--runs N] [--no-callgrind] TRUE TOLVANE STARTUP_PROBE\n",
               stderr);
    std::exit(64);
}

// Runs a program to its end with its output discarded, offscreen and with no display in reach;
// returns the wall time from fork to its end and the CPU time it took.
Times run(const std::vector<std::string>& args, const fs::path& dir) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw Failure("fork failed");
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
        // Valgrind's report and the window's warnings would only clutter the table.
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("LC_ALL", "C", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage used{};
    while (::wait4(pid, &status, 0, &used) < 0) {
        if (errno != EINTR) throw Failure("wait4 failed");
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(args.front() + " did not end with status 0");
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            ms(used.ru_utime) + ms(used.ru_stime)};
}

// The instructions of a run; with `untilExec`, those before the program's exec of another (the
// rest runs outside callgrind).
unsigned long long countInstructions(const std::vector<std::string>& program, bool untilExec) {
    const ScratchDir dir("terminal");
    std::vector<std::string> args{"valgrind", "--tool=callgrind",
                                  "--callgrind-out-file=callgrind.out.%n"};
    if (untilExec) args.emplace_back("--dump-before=execve");
    args.insert(args.end(), program.begin(), program.end());
    run(args, dir.path());
    unsigned long long total = 0;
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (!entry.path().filename().string().starts_with("callgrind.out")) continue;
        // The file of the part after the last dump holds no total when the program has gone.
        try {
            total += callgrindTotal(entry.path());
            found = true;
        } catch (const std::runtime_error&) {
        }
    }
    if (!found) throw Failure("callgrind counted nothing for " + program.front());
    return total;
}

std::string thousands(unsigned long long n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Times rounds of the subjects, each once a round, the order turning; the caches warm first.
void timeRounds(std::vector<Subject>& subjects, int runs, const fs::path& dir) {
    for (const Subject& s : subjects) run(s.args, dir);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject& s = subjects[(static_cast<std::size_t>(round) + k) % subjects.size()];
            const Times times = run(s.args, dir);
            s.wallMs.push_back(times.wallMs);
            s.cpuMs.push_back(times.cpuMs);
        }
    }
}

// The median of the rounds' ratios of a subject's times to the first subject's, with the range and
// the middle half.
std::string ratios(const std::vector<double>& times, const std::vector<double>& floor,
                   double& median) {
    std::vector<double> r;
    for (std::size_t i = 0; i < times.size(); ++i) r.push_back(times[i] / floor[i]);
    median = quantile(r, 0.5);
    char spread[64];
    std::snprintf(spread, sizeof spread, "%.2f-%.2f (%.2f-%.2f)", quantile(r, 0), quantile(r, 1),
                  quantile(r, 0.25), quantile(r, 0.75));
    return spread;
}

// Prints each subject's wall time, CPU time and instructions with their ratios to the first.
void printTable(const std::vector<Subject>& subjects, bool callgrind) {
    std::printf("%-28s %10s %6s %-22s %10s %6s %-22s %12s %6s\n", "", "wall", "ratio",
                "rounds: range (IQR)", "CPU", "ratio", "rounds: range (IQR)", "instructions",
                "ratio");
    const Subject& floor = subjects.front();
    for (const Subject& s : subjects) {
        double wallRatio = 0, cpuRatio = 0;
        const std::string wallSpread = ratios(s.wallMs, floor.wallMs, wallRatio);
        const std::string cpuSpread = ratios(s.cpuMs, floor.cpuMs, cpuRatio);
        std::printf("%-28s %7.2f ms %6.3f %-22s %7.2f ms %6.3f %-22s", s.name.c_str(),
                    quantile(s.wallMs, 0.5), wallRatio, wallSpread.c_str(), quantile(s.cpuMs, 0.5),
                    cpuRatio, cpuSpread.c_str());
        if (callgrind) {
            std::printf(
                " %12s %6.3f", thousands(s.instructions).c_str(),
                static_cast<double>(s.instructions) / static_cast<double>(floor.instructions));
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char* argv[]) try {
    int runs = 51;
    bool callgrind = true;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) usage();
        } else if (arg == "--no-callgrind") {
            callgrind = false;
        } else if (arg.starts_with("--")) {
            usage();
        } else {
            programs.push_back(arg.find('/') == std::string::npos ? arg
                                                                  : fs::absolute(arg).string());
        }
    }
    if (programs.size() != 3) usage();

    // The terminal program as it starts the window: a copy, with the probe under the window's
    // program's name beside it.
    const ScratchDir front("front");
    const fs::path tolvane = front.path() / "tolvane";
    fs::copy_file(programs[1], tolvane);
    fs::create_symlink(programs[2], front.path() / "tolvane-window");

    std::vector<Subject> commands{{"/bin/true", {programs[0]}, {}, {}, 0},
                                  {"tolvane video-rate", {programs[1]}, {}, {}, 0}};
    commands[1].args.insert(commands[1].args.end(), command.begin(), command.end());
    std::vector<Subject> windows{{"the window's program", {programs[2]}, {}, {}, 0},
                                 {"the window through tolvane", {tolvane.string()}, {}, {}, 0}};

    const double loadBefore = loadAverage();
    const ScratchDir dir("terminal");
    timeRounds(commands, runs, dir.path());
    timeRounds(windows, std::max(1, runs / 3), dir.path());
    unsigned long long frontShare = 0;
    if (callgrind) {
        for (Subject& s : commands) s.instructions = countInstructions(s.args, false);
        windows[0].instructions = countInstructions(windows[0].args, false);
        frontShare = countInstructions(windows[1].args, true);
        windows[1].instructions = windows[0].instructions + frontShare;
    }

    std::string line;
    for (const auto& a : command) line += " " + a;
    std::printf(
        "Start of a terminal command (tolvane%s) and of the window, offscreen to its first paint; "
        "%d and %d rounds, alternating; ratios are the medians of the rounds' ratios; load "
        "average %.2f before, %.2f after\n\n",
        line.c_str(), runs, std::max(1, runs / 3), loadBefore, loadAverage());
    printTable(commands, callgrind);
    std::printf("\n");
    printTable(windows, callgrind);
    if (callgrind) {
        std::printf(
            "\nThe terminal program costs the window's start %s instructions up to its exec of "
            "the window's program, %.3f %% of the start's count.\n",
            thousands(frontShare).c_str(),
            100.0 * static_cast<double>(frontShare) / static_cast<double>(windows[0].instructions));
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_start: %s\n", e.what());
    return 1;
}
