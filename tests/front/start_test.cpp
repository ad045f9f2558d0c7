// The window's start through the terminal program: the termination signals held from its first
// system call until the window's handlers are in place, as strace sees the system calls; a SIGTERM
// at a random moment of the first 100 ms of the start, many times over, on an idle machine and
// with both cores busy, each ending with status 0 and the settings file whole; and the window's
// program found where the terminal program lies, as the kernel names it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../cli/run_program.h"
#include "settings/record.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolvane::fixtures::Ran;
using tolvane::fixtures::readWhole;
using tolvane::fixtures::runProgram;

constexpr auto hangLimit = 120s;

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tolvane-front-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
        root_ = pattern;
    }
    ~Scratch() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// The window offscreen: no display is needed, and the start is the same up to the screen.
std::vector<std::string> windowEnvironment(const fs::path& home) {
    return {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C", "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string()};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Whether a signal set as strace writes it ("[HUP INT TERM]", "~[RTMIN RT_1]", "[]") holds TERM.
bool holdsTerm(const std::string& set) {
    const bool complement = set.starts_with("~");
    const bool named = std::regex_search(set, std::regex(R"((\[|\s)TERM(\]|\s))"));
    return complement != named;
}

TEST(WindowStart, HoldsTheTerminationSignalsFromTheFirstSystemCallToTheWindowsHandlers) {
    Scratch scratch;
    const fs::path log = scratch.root() / "strace.log";
    // With no display the window's program ends soon after its handlers are in place.
    const Ran run =
        runProgram(TOLVANE_STRACE, {"-f", "-qq", "-o", log.string(), "--", TOLVANE_PROGRAM},
                   {"HOME=" + scratch.root().string()}, scratch.root(), scratch.root());
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> calls = lines(readWhole(log));

    // The main thread's calls from the terminal program's exec on; threads have masks of their
    // own, and the program's pid stays across the exec.
    const std::regex call(R"(^(\d+) +(\w+)\((.*)$)");
    std::string pid;
    std::vector<std::pair<std::string, std::string>> own;  // name, arguments
    for (const std::string& line : calls) {
        std::smatch m;
        if (!std::regex_match(line, m, call)) continue;
        if (pid.empty() && m[2] == "execve" &&
            m[3].str().find(TOLVANE_PROGRAM) != std::string::npos)
            pid = m[1];
        if (!pid.empty() && m[1] == pid) own.push_back({m[2], m[3]});
    }
    ASSERT_GE(own.size(), 2u) << readWhole(log);
    // The first system call after the exec. In a sanitizer build the program is one that the
    // dynamic loader starts, and the sanitizer's runtime sets up before the program's entry; there
    // only the order below holds.
    if (TOLVANE_FRONT_STATIC) {
        EXPECT_EQ(own[1].first, "rt_sigprocmask") << "the first system call after the exec";
        EXPECT_TRUE(own[1].second.starts_with("SIG_BLOCK, [HUP INT TERM], ")) << own[1].second;
    }

    // Follow the mask to the window's exec and on: TERM stays held until the window's handler for
    // it is in place, and is let through after that.
    bool held = false, windowStarted = false, handled = false, released = false;
    for (const auto& [name, arguments] : own) {
        if (name == "execve" && arguments.find("tolvane-window") != std::string::npos) {
            EXPECT_TRUE(held) << "the window's program starts with TERM let through";
            windowStarted = true;
        }
        if (name == "rt_sigaction" && arguments.starts_with("SIGTERM, {sa_handler=0x")) {
            EXPECT_TRUE(windowStarted);
            handled = true;
        }
        if (name != "rt_sigprocmask") continue;
        std::smatch m;
        if (!std::regex_search(arguments, m, std::regex(R"(^(\w+), (~?\[[^\]]*\]|NULL))")) ||
            m[2] == "NULL")
            continue;
        const bool term = holdsTerm(m[2]);
        const bool before = held;
        if (m[1] == "SIG_BLOCK") held = held || term;
        if (m[1] == "SIG_UNBLOCK") held = held && !term;
        if (m[1] == "SIG_SETMASK") held = term;
        if (before && !held) {
            EXPECT_TRUE(handled) << "TERM let through before its handler is in place";
            released = true;
        }
    }
    EXPECT_TRUE(windowStarted);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(released) << "the window never lets TERM through";
}

// A process that keeps a core busy until it is stopped.
class BusyCore {
public:
    BusyCore() : pid_(::fork()) {
        if (pid_ == 0) {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
    }
    ~BusyCore() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    pid_t pid_;
};

// Whether the process's main thread holds SIGTERM now, as the kernel shows it; false when it has
// gone.
bool termHeld(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
    return false;
}

struct Outcome {
    int waited = 0;
    bool hung = false;
    bool heldSeen = false;
};

// Starts the program in `work`, waits until it holds SIGTERM (its first system call), sends it
// SIGTERM after `delay`, and waits for its end.
Outcome startAndTerminate(const fs::path& work, const fs::path& logs,
                          const std::vector<std::string>& environment,
                          std::chrono::microseconds delay) {
    std::vector<std::string> envText = tolvane::fixtures::baseEnvironment();
    envText.insert(envText.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TOLVANE_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    const std::string errFile = (logs / "stderr").string();

    Outcome outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(work.c_str()) != 0 || err < 0 || ::dup2(err, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(120);
        ::execve(argv[0], argv, envp.data());
        ::_exit(121);
    }
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Polled: the first system call comes within microseconds, or some milliseconds on a busy
    // machine; it is an event of the child's, which nothing else signals.
    const auto giveUp = std::chrono::steady_clock::now() + hangLimit;
    while (!(outcome.heldSeen = termHeld(pid)) && std::chrono::steady_clock::now() < giveUp) {
        pollfd ended{pidfd, POLLIN, 0};
        if (::poll(&ended, 1, 0) > 0) break;
        std::this_thread::sleep_for(20us);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGTERM);
    pollfd ended{pidfd, POLLIN, 0};
    if (::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(hangLimit).count())) == 0) {
        outcome.hung = true;
        ::kill(pid, SIGKILL);
    }
    ::close(pidfd);
    ::waitpid(pid, &outcome.waited, 0);
    return outcome;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string recordBytes(const tolvane::settings::SettingsRecord& record) {
    const auto bytes = record.encode();
    return {bytes.begin(), bytes.end()};
}

TEST(WindowStart, ATermAtAnyMomentOfTheFirst100MsGetsTheOrdinaryEnd) {
    Scratch scratch;
    const fs::path home = scratch.root() / "home";
    fs::create_directories(home);
    const std::string defaults = recordBytes(tolvane::settings::SettingsRecord::defaults());
    auto changed = tolvane::settings::SettingsRecord::defaults();
    changed[tolvane::settings::Length] = 95;
    const std::string earlier = recordBytes(changed);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(0, 100000);
    constexpr int runsEach = 30;
    int failures = 0;
    for (const bool busy : {false, true}) {
        std::vector<std::unique_ptr<BusyCore>> cores;
        if (busy) {
            for (int i = 0; i < 2; ++i) cores.push_back(std::make_unique<BusyCore>());
        }
        for (int run = 0; run < runsEach && failures < 5; ++run) {
            // A first start, and a start with the settings an earlier run left.
            const bool firstStart = run % 2 == 0;
            const fs::path work =
                scratch.root() / ("run-" + std::to_string(busy) + "-" + std::to_string(run));
            fs::create_directories(work);
            if (!firstStart) std::ofstream(work / "Tolvane.ini", std::ios::binary) << earlier;
            const std::chrono::microseconds delay(moment(random));
            const Outcome outcome =
                startAndTerminate(work, scratch.root(), windowEnvironment(home), delay);

            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(work))
                left.push_back(entry.path().filename());
            const std::string saved =
                fs::exists(work / "Tolvane.ini") ? readWhole(work / "Tolvane.ini") : "";
            const bool whole = firstStart ? (left.empty() || saved == defaults) : saved == earlier;
            const bool ordinary = !outcome.hung && WIFEXITED(outcome.waited) &&
                                  WEXITSTATUS(outcome.waited) == 0 && outcome.heldSeen;
            const bool onlyTheFile =
                left.empty() || (left.size() == 1 && left.front() == "Tolvane.ini");
            if (!ordinary || !whole || !onlyTheFile) {
                ++failures;
                ADD_FAILURE() << (busy ? "both cores busy" : "idle") << ", "
                              << (firstStart ? "first start" : "earlier settings") << ", TERM "
                              << delay.count() << " us after the first system call: "
                              << (outcome.hung ? "hung"
                                  : WIFSIGNALED(outcome.waited)
                                      ? "ended by signal " +
                                            std::to_string(WTERMSIG(outcome.waited))
                                      : "status " + std::to_string(WEXITSTATUS(outcome.waited)))
                              << (outcome.heldSeen ? "" : ", TERM never held") << "; left "
                              << left.size() << " files, Tolvane.ini " << hex(saved)
                              << "\nstandard error: " << readWhole(scratch.root() / "stderr");
            }
        }
    }
}

// The window's program is found beside the file the kernel started, whatever it was started as,
// and never through PATH or the working folder; one that cannot be started is said so.
TEST(WindowStart, FindsTheWindowsProgramBesideItselfAsTheKernelNamesIt) {
    Scratch scratch;
    const fs::path bin = scratch.root() / "prefix" / "bin", elsewhere = scratch.root() / "links",
                   decoys = scratch.root() / "decoys";
    for (const auto& dir : {bin, elsewhere, decoys}) fs::create_directories(dir);
    fs::copy_file(TOLVANE_PROGRAM, bin / "tolvane");
    fs::create_symlink(bin / "tolvane", elsewhere / "tolvane");
    // Stand-ins that say which one ran.
    const auto standIn = [](const fs::path& file) {
        std::ofstream(file) << "#!/bin/sh\necho \"" << file.string() << "\"\n";
        fs::permissions(file, fs::perms::owner_all);
    };
    standIn(decoys / "tolvane-window");
    const std::vector<std::string> decoyEnvironment{"PATH=" + decoys.string() + ":/usr/bin:/bin"};

    // Installed: in the package's private folder.
    const fs::path privateDir = scratch.root() / "prefix" / "lib" / "tolvane";
    Ran run = runProgram(bin / "tolvane", {}, decoyEnvironment, decoys, scratch.root());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tolvane: cannot start the window's program " +
                           (bin / "../lib/tolvane/tolvane-window").string() +
                           ": No such file or directory\n");
    fs::create_directories(privateDir);
    standIn(privateDir / "tolvane-window");
    for (const fs::path& started : {bin / "tolvane", elsewhere / "tolvane"}) {
        run = runProgram(started, {"-platform", "offscreen"}, decoyEnvironment, decoys,
                         scratch.root());
        EXPECT_EQ(run.status, 0) << started << ": " << run.err;
        EXPECT_EQ(run.out, (privateDir / "tolvane-window").string() + "\n") << started;
    }
    // In the build folder: beside it, first.
    standIn(bin / "tolvane-window");
    run = runProgram(elsewhere / "tolvane", {}, decoyEnvironment, decoys, scratch.root());
    EXPECT_EQ(run.out, (bin / "tolvane-window").string() + "\n");
    // One that is there but cannot be started is the answer, not a reason to look further.
    fs::permissions(bin / "tolvane-window", fs::perms::owner_read | fs::perms::owner_write);
    run = runProgram(elsewhere / "tolvane", {}, decoyEnvironment, decoys, scratch.root());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tolvane: cannot start the window's program " +
                           (bin / "tolvane-window").string() + ": Permission denied\n");
}

}  // namespace
