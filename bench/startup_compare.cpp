// Start-up of the program against the floor Qt Widgets sets: a bare window with one label. Both
// run to their first paint (the program's after its start-up restore) on the offscreen platform,
// each in a fresh working directory, in alternating order; the table shows the medians of wall
// time and peak resident memory, the instruction counts of one run of each under callgrind, and
// the ratios.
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
    double wallMs = 0;
    double peakMiB = 0;
};

struct Subject {
    std::string name;
    std::string program;
    // The real program leaves its settings file behind: proof that the restore and the save ran.
    bool writesSettings = false;
    std::vector<Sample> samples;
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

// Runs argv in dir on the offscreen platform with its output in dir/output.log; returns the wall
// time from fork to reaped exit and the child's peak resident memory.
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ostringstream what;
        what << args[0] << " failed (" << (WIFEXITED(status) ? "exit code " : "signal ")
             << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)) << ")";
        const std::string output = readFile(log);
        if (!output.empty()) what << ":\n" << output;
        throw Failure(what.str());
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void checkSettingsWritten(const Subject& subject, const fs::path& dir) {
    if (!subject.writesSettings) return;
    std::error_code error;
    const auto size = fs::file_size(dir / "Tolvane.ini", error);
    if (error || size != 64)
        throw Failure(subject.name + " ended without writing its 64-byte settings file");
}

void measureOnce(Subject& subject) {
    const ScratchDir dir;
    subject.samples.push_back(runIn(dir.path(), {subject.program}));
    checkSettingsWritten(subject, dir.path());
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

void countInstructions(Subject& subject) {
    const ScratchDir dir;
    runIn(dir.path(),
          {"valgrind", "--tool=callgrind", "--callgrind-out-file=callgrind.out", subject.program});
    checkSettingsWritten(subject, dir.path());
    subject.instructions = callgrindTotal(dir.path() / "callgrind.out");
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

void printRow(const char* what, const std::string& bare, const std::string& program, double ratio,
              double target) {
    std::printf("%-24s %16s %16s %7.2f   <= %.1f %s\n", what, bare.c_str(), program.c_str(), ratio,
                target, ratio <= target ? "met" : "MISSED");
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void printSpread(const char* what, const Subject& subject, double Sample::*field,
                 const char* unit) {
    const std::vector<double> values = figures(subject, field);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("  %-10s %-14s min %.1f %s, median %.1f %s, max %.1f %s\n", subject.name.c_str(),
                what, *low, unit, median(values), unit, *high, unit);
}

int compare(const Options& options) {
    Subject bare{"bare", options.bare, false, {}, 0};
    Subject program{"Tolvane", options.probe, true, {}, 0};

    // One run of each, unmeasured, so that neither pays alone for a cold disk cache.
    measureOnce(bare);
    measureOnce(program);
    bare.samples.clear();
    program.samples.clear();

    // Alternating, and each round led by the other one, so that a change in the machine's load
    // falls on both alike.
    for (int round = 0; round < options.runs; ++round) {
        Subject& first = round % 2 ? program : bare;
        Subject& second = round % 2 ? bare : program;
        measureOnce(first);
        measureOnce(second);
    }
    if (options.callgrind) {
        countInstructions(bare);
        countInstructions(program);
    }

    const double bareWall = median(figures(bare, &Sample::wallMs));
    const double programWall = median(figures(program, &Sample::wallMs));
    const double bareMemory = median(figures(bare, &Sample::peakMiB));
    const double programMemory = median(figures(program, &Sample::peakMiB));

    std::printf(
        "Start-up to the first paint (Tolvane: after the restore), offscreen, %d runs "
        "each, alternating\n\n",
        options.runs);
    std::printf("%-24s %16s %16s %7s   %s\n", "", "bare window", "Tolvane", "ratio", "target");
    printRow("wall time, median", format("%.1f ms", bareWall), format("%.1f ms", programWall),
             programWall / bareWall, 1.2);
    printRow("peak memory, median", format("%.1f MiB", bareMemory),
             format("%.1f MiB", programMemory), programMemory / bareMemory, 1.1);
    if (options.callgrind) {
        printRow("instructions, one run", withThousands(bare.instructions),
                 withThousands(program.instructions),
                 static_cast<double>(program.instructions) / static_cast<double>(bare.instructions),
                 1.3);
    } else {
        std::printf("%-24s %16s\n", "instructions", "not counted");
    }
    std::printf("\nSpread:\n");
    for (const Subject* subject : {&bare, &program}) {
        printSpread("wall time", *subject, &Sample::wallMs, "ms");
        printSpread("peak memory", *subject, &Sample::peakMiB, "MiB");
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
