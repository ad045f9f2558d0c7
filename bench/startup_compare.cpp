// Start-up of the program against the floor Qt Widgets sets: a bare window with one label. Each
// runs to its first paint (the program's after its start-up restore) and ends, in a fresh working
// directory of its own, in alternating order, on two platforms: offscreen, and X11 on a private
// Xvfb display that this program starts and stops. On X11 a run goes on until the window has
// settled (nothing painted for a while), since the X server exposes a new window again after its
// first paint and whatever is painted anew then is part of the start-up too.
//
// The program is run twice over: as it usually starts, with the settings file an earlier run
// left, and as it starts the first time, when the restore writes the default settings and waits
// for the disk to have them. Each round runs the bare window and both starts of the program once;
// the table shows, for each platform, the medians of the wall time from fork to the first paint
// and of the peak resident memory, the median of the rounds' ratios to the bare window with their
// spread (lowest to highest, and the middle half), the instruction counts of one run of each under
// callgrind (up to the first paint, on X11 up to the settled window) and their ratios, each beside
// its target.
//
//   startup_compare [--runs N] [--no-callgrind] [--platform offscreen|xcb] BARE_WINDOW PROBE
//
// Exits non-zero only when a run fails or a figure cannot be had (no Xvfb, say); a ratio over its
// target is reported, not failed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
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

// The targets, as ratios to the bare window.
constexpr double wallTarget = 1.15;
constexpr double memoryTarget = 1.10;
constexpr double instructionTarget = 1.30;

struct Options {
    int runs = 21;
    bool callgrind = true;
    std::vector<std::string> platforms{"offscreen", "xcb"};
    std::string bare;
    std::string probe;
};

struct Sample {
    double firstPaintMs = 0;
    double wallMs = 0;
    double peakMiB = 0;
};

struct Subject {
    std::string name;
    std::string program;
    // The real program leaves its settings file behind: proof that the restore and the save ran.
    bool writesSettings = false;
    // Put into the working directory before the run; none when empty.
    std::string settings;
    // One per round, in the order of the rounds.
    std::vector<Sample> samples;
    unsigned long long firstPaintInstructions = 0;
    unsigned long long instructions = 0;
};

// Where the runs are shown, and the three subjects measured there.
struct Platform {
    std::string title;
    std::string qpa;
    std::string display;  // for xcb
    // How long nothing may be painted before the window counts as settled; 0 ends a run at its
    // first paint. Under valgrind everything the program does takes far longer.
    int settleMs = 0;
    int settleMsUnderValgrind = 0;
    std::string paintedTo;
    Subject bare;
    Subject usual;
    Subject first;
};

[[noreturn]] void usage() {
    std::fputs(
        "usage: startup_compare [--runs N] [--no-callgrind] [--platform offscreen|xcb] "
        "BARE_WINDOW STARTUP_PROBE\n",
        stderr);
    std::exit(64);
}

Options parseOptions(int argc, char* argv[]) {
    Options options;
    std::vector<std::string> programs;
    std::vector<std::string> platforms;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1) usage();
        } else if (arg == "--no-callgrind") {
            options.callgrind = false;
        } else if (arg == "--platform" && i + 1 < argc) {
            platforms.emplace_back(argv[++i]);
            if (platforms.back() != "offscreen" && platforms.back() != "xcb") usage();
        } else if (arg.starts_with("--")) {
            usage();
        } else {
            programs.push_back(fs::absolute(arg).string());
        }
    }
    if (programs.size() != 2) usage();
    if (!platforms.empty()) options.platforms = platforms;
    options.bare = programs[0];
    options.probe = programs[1];
    return options;
}

// A private X display for the X11 runs, stopped again when the comparison ends. Xvfb picks a
// free display number itself and writes it to the pipe it is given.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw Failure("cannot make a pipe: " + std::string(strerror(errno)));
        pid_ = fork();
        if (pid_ < 0) throw Failure("fork failed: " + std::string(strerror(errno)));
        if (pid_ == 0) {
            // The display number comes on descriptor 3; the server's chatter goes nowhere.
            if (fds[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            throw Failure("Xvfb did not start (is it installed? scripts/setup installs it)");
        }
        display_ = ":" + number;
    }
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

// The moment the child printed as its first paint, on the steady clock.
std::optional<long long> firstPaintIn(const std::string& output) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view key = "first-paint ";
        if (line.starts_with(key)) return std::stoll(line.substr(key.size()));
    }
    return std::nullopt;
}

// Runs argv in dir on the platform with its output in dir/output.log; returns the wall times from
// fork to the first paint and to reaped exit, and the child's peak resident memory.
Sample runIn(const fs::path& dir, const std::vector<std::string>& args, const Platform& platform,
             bool underValgrind) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string log = (dir / "output.log").string();
    const std::string settle =
        std::to_string(underValgrind ? platform.settleMsUnderValgrind : platform.settleMs);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw Failure("fork failed: " + std::string(strerror(errno)));
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        close(out);
        setenv("QT_QPA_PLATFORM", platform.qpa.c_str(), 1);
        if (platform.display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", platform.display.c_str(), 1);
        setenv("TOLVANE_BENCH_SETTLE_MS", settle.c_str(), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw Failure("wait4 failed: " + std::string(strerror(errno)));
    }
    const auto end = std::chrono::steady_clock::now();
    const std::string output = readFile(log);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ostringstream what;
        what << args[0] << " failed on " << platform.qpa << " ("
             << (WIFEXITED(status) ? "exit code " : "signal ")
             << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << ")";
        if (!output.empty()) what << ":\n" << output;
        throw Failure(what.str());
    }
    const std::optional<long long> painted = firstPaintIn(output);
    if (!painted) throw Failure(args[0] + " did not report its first paint:\n" + output);
    const auto paintedAt =
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(*painted));
    return {std::chrono::duration<double, std::milli>(paintedAt - start).count(),
            std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void checkSettingsWritten(const Subject& subject, const fs::path& dir) {
    if (!subject.writesSettings) return;
    std::error_code error;
    const auto size = fs::file_size(dir / "Tolvane.ini", error);
    if (error || size != 64)
        throw Failure(subject.name + " ended without writing its 64-byte settings file");
}

void placeSettings(const Subject& subject, const fs::path& dir) {
    if (subject.settings.empty()) return;
    std::ofstream out(dir / "Tolvane.ini", std::ios::binary);
    out << subject.settings;
    if (!out.flush()) throw Failure("cannot write a settings file for " + subject.name);
}

// Returns the settings file the run left, if any.
std::string measureOnce(Subject& subject, const Platform& platform) {
    const ScratchDir dir("startup");
    placeSettings(subject, dir.path());
    subject.samples.push_back(runIn(dir.path(), {subject.program}, platform, false));
    checkSettingsWritten(subject, dir.path());
    return subject.writesSettings ? readFile(dir.path() / "Tolvane.ini") : std::string();
}

// The profile is cut in two where the run ends the event loop: part 1 is the start-up.
void countInstructions(Subject& subject, const Platform& platform) {
    const ScratchDir dir("startup");
    placeSettings(subject, dir.path());
    runIn(dir.path(),
          {"valgrind", "--tool=callgrind", "--callgrind-out-file=callgrind.out",
           "--dump-before=QCoreApplication::quit()", subject.program},
          platform, true);
    checkSettingsWritten(subject, dir.path());
    subject.firstPaintInstructions = callgrindTotal(dir.path() / "callgrind.out.1");
    subject.instructions =
        subject.firstPaintInstructions + callgrindTotal(dir.path() / "callgrind.out");
}

double median(const std::vector<double>& values) { return quantile(values, 0.5); }

std::vector<double> figures(const Subject& subject, double Sample::* field) {
    std::vector<double> values;
    for (const Sample& sample : subject.samples) values.push_back(sample.*field);
    return values;
}

// The program's figure over the bare window's, round by round.
std::vector<double> ratios(const Subject& bare, const Subject& program, double Sample::* field) {
    std::vector<double> values;
    for (std::size_t i = 0; i < bare.samples.size() && i < program.samples.size(); ++i)
        values.push_back(program.samples[i].*field / bare.samples[i].*field);
    return values;
}

std::string withThousands(unsigned long long value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string verdict(double ratio, std::optional<double> target) {
    if (!target) return {};
    return format("<= %.2f ", *target) + (ratio <= *target ? "met" : "MISSED");
}

void printRow(const char* what, const std::string& bare, const std::string& program,
              const std::string& ratio, const std::string& spread, const std::string& target) {
    char line[256];
    std::snprintf(line, sizeof line, "%-28s %14s %14s %6s  %-27s %s", what, bare.c_str(),
                  program.c_str(), ratio.c_str(), spread.c_str(), target.c_str());
    std::string text = line;
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

void printSampled(const char* what, const Subject& bare, const Subject& program,
                  double Sample::* field, const char* pattern, std::optional<double> target) {
    const std::vector<double> r = ratios(bare, program, field);
    const double ratio = median(r);
    const auto [low, high] = std::minmax_element(r.begin(), r.end());
    printRow(what, format(pattern, median(figures(bare, field))),
             format(pattern, median(figures(program, field))), format("%.3f", ratio),
             format("%.3f-", *low) + format("%.3f", *high) + format(" (%.3f-", quantile(r, 0.25)) +
                 format("%.3f)", quantile(r, 0.75)),
             verdict(ratio, target));
}

void printCounted(const char* what, unsigned long long bare, unsigned long long program,
                  std::optional<double> target) {
    const double ratio = static_cast<double>(program) / static_cast<double>(bare);
    printRow(what, withThousands(bare), withThousands(program), format("%.3f", ratio), "",
             verdict(ratio, target));
}

void printPlatform(const Platform& platform, bool callgrind) {
    std::printf("\n%s\n", platform.title.c_str());
    printRow("", "bare window", "Tolvane", "ratio", "rounds: range (IQR)", "target");
    const std::string instructions = "instructions " + platform.paintedTo;
    printSampled("wall time to first paint", platform.bare, platform.usual, &Sample::firstPaintMs,
                 "%.1f ms", wallTarget);
    printSampled("peak memory", platform.bare, platform.usual, &Sample::peakMiB, "%.1f MiB",
                 memoryTarget);
    if (callgrind)
        printCounted(instructions.c_str(), platform.bare.firstPaintInstructions,
                     platform.usual.firstPaintInstructions, instructionTarget);

    std::printf("first start (the restore writes the default settings and waits for the disk):\n");
    printSampled("wall time to first paint", platform.bare, platform.first, &Sample::firstPaintMs,
                 "%.1f ms", std::nullopt);
    printSampled("peak memory", platform.bare, platform.first, &Sample::peakMiB, "%.1f MiB",
                 std::nullopt);
    if (callgrind)
        printCounted(instructions.c_str(), platform.bare.firstPaintInstructions,
                     platform.first.firstPaintInstructions, std::nullopt);

    std::printf("the whole run, the usual start (shutdown saves the settings to disk):\n");
    printSampled("wall time to exit", platform.bare, platform.usual, &Sample::wallMs, "%.1f ms",
                 std::nullopt);
    if (callgrind)
        printCounted("instructions to exit", platform.bare.instructions,
                     platform.usual.instructions, std::nullopt);
}

// The machine's load over the last minute: other work makes every timed figure noisier.
std::string loadAverage() {
    std::istringstream in(readFile("/proc/loadavg"));
    std::string oneMinute;
    in >> oneMinute;
    return oneMinute.empty() ? "unknown" : oneMinute;
}

std::unique_ptr<Platform> makePlatform(const std::string& qpa, const Options& options,
                                       const PrivateDisplay* display) {
    auto platform = std::make_unique<Platform>();
    platform->qpa = qpa;
    if (qpa == "xcb") {
        platform->title = "X11 (Xvfb " + display->display() + ", xcb)";
        platform->display = display->display();
        platform->settleMs = 300;
        platform->settleMsUnderValgrind = 2000;
        platform->paintedTo = "to settled window";
    } else {
        platform->title = "offscreen";
        platform->paintedTo = "to first paint";
    }
    platform->bare = {"bare", options.bare, false, {}, {}, 0, 0};
    platform->usual = {"Tolvane", options.probe, true, {}, {}, 0, 0};
    platform->first = {"Tolvane, first start", options.probe, true, {}, {}, 0, 0};
    return platform;
}

int compare(const Options& options) {
    const std::string loadBefore = loadAverage();
    std::unique_ptr<PrivateDisplay> display;
    if (std::find(options.platforms.begin(), options.platforms.end(), "xcb") !=
        options.platforms.end())
        display = std::make_unique<PrivateDisplay>();
    std::vector<std::unique_ptr<Platform>> platforms;
    for (const std::string& qpa : options.platforms)
        platforms.push_back(makePlatform(qpa, options, display.get()));

    // One run of each, unmeasured, so that none pays alone for a cold disk cache; the program's
    // run leaves the settings file its usual start reads.
    for (auto& platform : platforms) {
        measureOnce(platform->bare, *platform);
        platform->usual.settings = measureOnce(platform->first, *platform);
        measureOnce(platform->usual, *platform);
        for (Subject* subject : {&platform->bare, &platform->usual, &platform->first})
            subject->samples.clear();
    }

    // Alternating, each round in another order, so that a change in the machine's load falls on
    // all alike and on the two runs a ratio is made of.
    for (int round = 0; round < options.runs; ++round) {
        for (auto& platform : platforms) {
            const std::array<Subject*, 3> subjects{&platform->bare, &platform->usual,
                                                   &platform->first};
            for (std::size_t i = 0; i < subjects.size(); ++i)
                measureOnce(*subjects[(i + static_cast<std::size_t>(round)) % subjects.size()],
                            *platform);
        }
    }
    if (options.callgrind) {
        for (auto& platform : platforms) {
            for (Subject* subject : {&platform->bare, &platform->usual, &platform->first})
                countInstructions(*subject, *platform);
        }
    }

    std::printf(
        "Start-up to the first paint (Tolvane's after its restore): %d rounds, alternating; "
        "ratios are the medians of the rounds' ratios; load average %s before, %s after\n",
        options.runs, loadBefore.c_str(), loadAverage().c_str());
    for (const auto& platform : platforms) printPlatform(*platform, options.callgrind);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const Options options = parseOptions(argc, argv);
    try {
        return compare(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_compare: %s\n", error.what());
        return 1;
    }
}
