// Start-up of the program against the floor Qt Widgets sets: a bare window with one label. Each
// runs to its first paint (the program's after its start-up restore) on the offscreen platform
// and ends, in a fresh working directory of its own, in alternating order. The program is run
// twice over: as it usually starts, with the settings file an earlier run left, and as it starts
// the first time, when the restore writes the default settings and waits for the disk to have
// them. The table shows the medians of the wall time from fork to the first paint and of the
// peak resident memory, the instruction counts up to the first paint of one run of each under
// callgrind, and the ratios to the bare window; below, the same for the whole run.
//
//   startup_compare [--runs N] [--no-callgrind] BARE_WINDOW STARTUP_PROBE
//
// Exits non-zero only when a run fails or a figure cannot be had; a ratio over its target is
// reported, not failed.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    int runs = 21;
    bool callgrind = true;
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
    std::vector<Sample> samples;
    unsigned long long firstPaintInstructions = 0;
    unsigned long long instructions = 0;
};

[[noreturn]] void usage() {
    std::fputs("usage: startup_compare [--runs N] [--no-callgrind] BARE_WINDOW STARTUP_PROBE\n",
               stderr);
    std::exit(64);
}

Options parseOptions(int argc, char* argv[]) {
    Options options;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1) usage();
        } else if (arg == "--no-callgrind") {
            options.callgrind = false;
        } else if (arg.starts_with("--")) {
            usage();
        } else {
            programs.push_back(fs::absolute(arg).string());
        }
    }
    if (programs.size() != 2) usage();
    options.bare = programs[0];
    options.probe = programs[1];
    return options;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch working directory that is gone again when the run is over.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "tolvane-startup-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw Failure("cannot create a temporary directory: " + std::string(strerror(errno)));
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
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

// Runs argv in dir on the offscreen platform with its output in dir/output.log; returns the wall
// times from fork to the first paint and to reaped exit, and the child's peak resident memory.
Sample runIn(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string log = (dir / "output.log").string();

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw Failure("fork failed: " + std::string(strerror(errno)));
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        close(out);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
        what << args[0] << " failed (" << (WIFEXITED(status) ? "exit code " : "signal ")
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
std::string measureOnce(Subject& subject) {
    const ScratchDir dir;
    placeSettings(subject, dir.path());
    subject.samples.push_back(runIn(dir.path(), {subject.program}));
    checkSettingsWritten(subject, dir.path());
    return subject.writesSettings ? readFile(dir.path() / "Tolvane.ini") : std::string();
}

unsigned long long callgrindTotal(const fs::path& file) {
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        for (const char* key : {"totals:", "summary:"}) {
            if (line.starts_with(key)) return std::stoull(line.substr(std::strlen(key)));
        }
    }
    throw Failure("no instruction total in " + file.string());
}

// The profile is cut in two where the first paint ends the event loop: part 1 is the start-up.
void countInstructions(Subject& subject) {
    const ScratchDir dir;
    placeSettings(subject, dir.path());
    runIn(dir.path(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=callgrind.out",
                       "--dump-before=QCoreApplication::quit()", subject.program});
    checkSettingsWritten(subject, dir.path());
    subject.firstPaintInstructions = callgrindTotal(dir.path() / "callgrind.out.1");
    subject.instructions =
        subject.firstPaintInstructions + callgrindTotal(dir.path() / "callgrind.out");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> figures(const Subject& subject, double Sample::*field) {
    std::vector<double> values;
    for (const Sample& sample : subject.samples) values.push_back(sample.*field);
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

void printRow(const char* what, const std::string& bare, const std::string& program, double ratio,
              std::optional<double> target = std::nullopt) {
    std::printf("%-30s %16s %16s %7.2f", what, bare.c_str(), program.c_str(), ratio);
    if (target) std::printf("   <= %.1f %s", *target, ratio <= *target ? "met" : "MISSED");
    std::printf("\n");
}

void printTimes(const char* what, const Subject& bare, const Subject& program,
                double Sample::*field, std::optional<double> target = std::nullopt) {
    const double b = median(figures(bare, field));
    const double p = median(figures(program, field));
    printRow(what, format("%.1f ms", b), format("%.1f ms", p), p / b, target);
}

void printInstructions(const char* what, unsigned long long bare, unsigned long long program,
                       std::optional<double> target = std::nullopt) {
    printRow(what, withThousands(bare), withThousands(program),
             static_cast<double>(program) / static_cast<double>(bare), target);
}

void printSpread(const Subject& subject, const char* what, double Sample::*field,
                 const char* unit) {
    const std::vector<double> values = figures(subject, field);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("  %-22s %-16s min %6.1f %-3s median %6.1f %-3s max %6.1f %s\n",
                subject.name.c_str(), what, *low, unit, median(values), unit, *high, unit);
}

void printFigures(const Subject& bare, const Subject& program, bool callgrind, bool withTargets) {
    auto target = [withTargets](double value) {
        return withTargets ? std::optional<double>(value) : std::nullopt;
    };
    printTimes("wall time to first paint", bare, program, &Sample::firstPaintMs, target(1.2));
    const double bareMemory = median(figures(bare, &Sample::peakMiB));
    const double programMemory = median(figures(program, &Sample::peakMiB));
    printRow("peak memory", format("%.1f MiB", bareMemory), format("%.1f MiB", programMemory),
             programMemory / bareMemory, target(1.1));
    if (callgrind)
        printInstructions("instructions to first paint", bare.firstPaintInstructions,
                          program.firstPaintInstructions, target(1.3));
    else
        std::printf("%-30s %16s\n", "instructions", "not counted");
}

// The machine's load over the last minute: other work makes every figure noisier.
std::string loadAverage() {
    std::istringstream in(readFile("/proc/loadavg"));
    std::string oneMinute;
    in >> oneMinute;
    return oneMinute.empty() ? "unknown" : oneMinute;
}

int compare(const Options& options) {
    const std::string loadBefore = loadAverage();
    Subject bare{"bare", options.bare, false, {}, {}, 0, 0};
    Subject usual{"Tolvane", options.probe, true, {}, {}, 0, 0};
    Subject first{"Tolvane, first start", options.probe, true, {}, {}, 0, 0};

    // One run of each, unmeasured, so that none pays alone for a cold disk cache; the program's
    // run leaves the settings file its usual start reads.
    measureOnce(bare);
    usual.settings = measureOnce(first);
    measureOnce(usual);
    for (Subject* subject : {&bare, &usual, &first}) subject->samples.clear();

    // Alternating, each round in another order, so that a change in the machine's load falls on
    // all alike.
    const std::array<Subject*, 3> subjects{&bare, &usual, &first};
    for (int round = 0; round < options.runs; ++round) {
        for (std::size_t i = 0; i < subjects.size(); ++i)
            measureOnce(*subjects[(i + static_cast<std::size_t>(round)) % subjects.size()]);
    }
    if (options.callgrind) {
        for (Subject* subject : subjects) countInstructions(*subject);
    }

    std::printf(
        "Start-up to the first paint (Tolvane's after its restore), offscreen, %d runs each, "
        "alternating; load average %s before, %s after\n\n",
        options.runs, loadBefore.c_str(), loadAverage().c_str());
    std::printf("%-30s %16s %16s %7s   %s\n", "", "bare window", "Tolvane", "ratio", "target");
    printFigures(bare, usual, options.callgrind, true);

    std::printf(
        "\nFirst start: no settings file yet, so the restore writes the defaults and waits "
        "for the disk:\n");
    printFigures(bare, first, options.callgrind, false);

    std::printf("\nThe whole run, shutdown included (the program saves its settings to disk):\n");
    printTimes("wall time to exit", bare, usual, &Sample::wallMs);
    if (options.callgrind)
        printInstructions("instructions to exit", bare.instructions, usual.instructions);

    std::printf("\nSpread:\n");
    for (const Subject* subject : subjects) {
        printSpread(*subject, "to first paint", &Sample::firstPaintMs, "ms");
        printSpread(*subject, "to exit", &Sample::wallMs, "ms");
        printSpread(*subject, "peak memory", &Sample::peakMiB, "MiB");
    }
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
