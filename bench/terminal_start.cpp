// What a terminal command costs to start: `tolvane video-rate ...` against /bin/true, the floor of
// any program; against the same command built without Qt (terminal_probe), which shows what
// loading Qt's libraries costs a command that uses none of them; and against the window's
// start-up offscreen to its first paint (startup_probe, which then ends). Instructions are counted
// once for each under callgrind, from the first instruction of the dynamic loader to the exit;
// wall times come from rounds that run the three commands once each, in an order that turns from
// round to round, as the median of the rounds' ratios to /bin/true with their spread.
//
//   terminal_start [--runs N] [--no-callgrind] TRUE TOLVANE TERMINAL_PROBE STARTUP_PROBE
//
// Exits non-zero only when a run fails or a figure cannot be had.

#include <fcntl.h>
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
    unsigned long long instructions = 0;
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: terminal_start [--runs N] [--no-callgrind] TRUE TOLVANE TERMINAL_PROBE "
        "STARTUP_PROBE\n",
        stderr);
    std::exit(64);
}

// Runs a program to its end with its output discarded, offscreen and with no display in reach;
// returns the wall time from fork to its end.
double run(const std::vector<std::string>& args, const fs::path& dir) {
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
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw Failure("waitpid failed");
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure(args.front() + " did not end with status 0");
    return std::chrono::duration<double, std::milli>(end - start).count();
}

unsigned long long countInstructions(const Subject& subject) {
    const ScratchDir dir("terminal");
    std::vector<std::string> args{"valgrind", "--tool=callgrind",
                                  "--callgrind-out-file=callgrind.out"};
    args.insert(args.end(), subject.args.begin(), subject.args.end());
    run(args, dir.path());
    return callgrindTotal(dir.path() / "callgrind.out");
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
    if (programs.size() != 4) usage();

    std::vector<Subject> subjects{{"/bin/true", {programs[0]}, {}, 0},
                                  {"the command without Qt", {programs[2]}, {}, 0},
                                  {"tolvane video-rate", {programs[1]}, {}, 0}};
    for (std::size_t i = 1; i < subjects.size(); ++i)
        subjects[i].args.insert(subjects[i].args.end(), command.begin(), command.end());
    const Subject window{"the window's start-up", {programs[3]}, {}, 0};

    const double loadBefore = loadAverage();
    const ScratchDir dir("terminal");
    for (const Subject& s : subjects) run(s.args, dir.path());  // caches warm
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject& s = subjects[(static_cast<std::size_t>(round) + k) % subjects.size()];
            s.wallMs.push_back(run(s.args, dir.path()));
        }
    }
    unsigned long long windowInstructions = 0;
    if (callgrind) {
        for (Subject& s : subjects) s.instructions = countInstructions(s);
        windowInstructions = countInstructions(window);
    }

    std::string line;
    for (const auto& a : command) line += " " + a;
    std::printf(
        "Start of a terminal command (tolvane%s): %d rounds, alternating; ratios are the "
        "medians of the rounds' ratios to /bin/true; load average %.2f before, %.2f "
        "after\n\n",
        line.c_str(), runs, loadBefore, loadAverage());
    std::printf("%-24s %12s %8s  %-26s %14s %8s\n", "", "wall time", "ratio", "rounds: range (IQR)",
                "instructions", "ratio");
    const Subject& floor = subjects.front();
    for (const Subject& s : subjects) {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < s.wallMs.size(); ++r)
            ratios.push_back(s.wallMs[r] / floor.wallMs[r]);
        char spread[64];
        std::snprintf(spread, sizeof spread, "%.2f-%.2f (%.2f-%.2f)", quantile(ratios, 0),
                      quantile(ratios, 1), quantile(ratios, 0.25), quantile(ratios, 0.75));
        std::printf("%-24s %9.2f ms %8.2f  %-26s", s.name.c_str(), quantile(s.wallMs, 0.5),
                    quantile(ratios, 0.5), spread);
        if (callgrind) {
            std::printf(
                " %14s %8.1f", thousands(s.instructions).c_str(),
                static_cast<double>(s.instructions) / static_cast<double>(floor.instructions));
        }
        std::printf("\n");
    }
    if (callgrind) {
        std::printf(
            "%-24s %12s %8s  %-26s %14s %8.1f\n", window.name.c_str(), "", "", "",
            thousands(windowInstructions).c_str(),
            static_cast<double>(windowInstructions) / static_cast<double>(floor.instructions));
        const Subject& withQt = subjects[2];
        const Subject& withoutQt = subjects[1];
        std::printf(
            "\nQt's libraries, loaded and never used, cost the command %s instructions, "
            "%.1f %% of its count; the command counts %.1f %% of the window's start-up.\n",
            thousands(withQt.instructions - withoutQt.instructions).c_str(),
            100.0 * static_cast<double>(withQt.instructions - withoutQt.instructions) /
                static_cast<double>(withQt.instructions),
            100.0 * static_cast<double>(withQt.instructions) /
                static_cast<double>(windowInstructions));
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "terminal_start: %s\n", e.what());
    return 1;
}
