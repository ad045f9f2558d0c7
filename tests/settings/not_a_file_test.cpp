// What sits at the name when it is no file: a device, a terminal, a pipe with a reader waiting at
// its other end, a socket. Opening any of them can act on its own (a terminal's open count moves,
// a waiting reader is released), so each must be refused without being opened for input or output.
// A separate program loads and saves under strace, which shows every open it makes; where the
// thing has evidence of its own (a terminal's hang-up, a reader still waiting) that is read too.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "child_process.h"
#include "settings/file_layer.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane;
using fixtures::messageOf;
using fixtures::recordBytes;
using fixtures::recordOf;
using fixtures::someFields;
using fixtures::WorkingDir;
using settings::FileLayer;
using settings::SettingsFile;
using namespace std::chrono_literals;

// Only a hang reaches it.
constexpr auto hangLimit = 120s;

struct Traced {
    bool finished = false;
    int status = 0;
    std::string report;              // what the probe printed: "<load>|<save>"
    std::vector<std::string> opens;  // strace's line for each open the probe made
};

// Runs the probe in the working directory under strace, which writes each open, with the path of
// the descriptor it gave (-y), to a log.
Traced traceProbe() {
    Traced traced;
    const std::string log = (std::filesystem::temp_directory_path() /
                             ("tolvane-strace-" + std::to_string(::getpid()) + ".log"))
                                .string();
    int out[2];
    if (::pipe(out) != 0) return traced;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // The leak checker of a sanitizer build stops the traced program to look at it, which a
        // process under strace cannot be; leaks are checked where the same code runs untraced.
        std::string asan = "detect_leaks=0";
        if (const char* given = ::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
        ::execlp("strace", "strace", "-qq", "-y", "-e", "trace=open,openat,openat2,creat", "-e",
                 "signal=none", "-o", log.c_str(), TOLVANE_SETTINGS_PROBE,
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            traced.finished = true;
            break;
        }
        traced.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::waitpid(pid, &traced.status, 0);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) traced.opens.push_back(line);
    std::filesystem::remove(log);
    return traced;
}

// The opens of the probe that opened the settings file's name, or what it names, for input or
// output: any open of "Tolvane.ini" or of a descriptor again through /proc/self/fd, and any that
// gave a descriptor of thing (as strace writes it), unless it only looked the name up (O_PATH).
std::vector<std::string> opensForInputOrOutput(const Traced& traced, const std::string& thing) {
    std::vector<std::string> found;
    for (const std::string& line : traced.opens) {
        if (line.find("O_PATH") != std::string::npos) continue;
        if (line.find("\"Tolvane.ini\"") != std::string::npos ||
            line.find("/proc/self/fd/") != std::string::npos ||
            line.find("<" + thing) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

mode_t typeOf(const std::string& name) {
    struct stat info{};
    return ::lstat(name.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The probe, traced, refuses thing at the name as "File access denied" at the load and the save,
// opens none of it, and leaves the name as it was.
void expectRefusedUnopened(const std::string& thing, const std::set<std::string>& entries) {
    const mode_t before = typeOf("Tolvane.ini");
    const Traced traced = traceProbe();
    ASSERT_TRUE(traced.finished) << "the load or the save waited on what is at the name";
    ASSERT_TRUE(WIFEXITED(traced.status) && WEXITSTATUS(traced.status) == 0)
        << "strace or the probe failed (status " << traced.status << ")";
    ASSERT_FALSE(traced.opens.empty()) << "strace showed no open at all";
    EXPECT_EQ(traced.report, "File access denied|File access denied");
    EXPECT_EQ(opensForInputOrOutput(traced, thing), std::vector<std::string>{})
        << "all the opens:\n"
        << joined(traced.opens);
    EXPECT_EQ(typeOf("Tolvane.ini"), before);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, entries);
}

// Devices, and the kernel's own files, which look plain and act on the system when written
// (/proc/sys/kernel/hostname names the machine). The files of /proc tried here act on the probe
// alone (its name, its timer slack), so that a program that failed the test would harm nothing.
TEST(SettingsFileNotAFile, ALinkToADeviceOrAKernelFileIsRefusedWithoutBeingOpened) {
    for (const char* thing :
         {"/dev/null", "/dev/zero", "/proc/self/comm", "/proc/self/timerslack_ns"}) {
        SCOPED_TRACE(thing);
        WorkingDir dir;
        std::filesystem::create_symlink(thing, "Tolvane.ini");
        expectRefusedUnopened(thing, {"Tolvane.ini"});
    }
}

// A terminal's master end tells whether its other end was ever opened: once the last opener of
// the other end closes it, the master reads as hung up.
TEST(SettingsFileNotAFile, ALinkToATerminalLeavesItsOpenCountAlone) {
    WorkingDir dir;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) GTEST_SKIP() << "no terminal can be made here: " << std::strerror(errno);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const auto hungUp = [&] {
        pollfd state{master, POLLIN, 0};
        return ::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
    };
    ASSERT_FALSE(hungUp());
    std::filesystem::create_symlink(terminal, "Tolvane.ini");

    expectRefusedUnopened(terminal, {"Tolvane.ini"});
    EXPECT_FALSE(hungUp()) << "the terminal was opened and closed again";

    // The evidence holds on this machine: one open and close of the other end shows.
    const int other = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ::close(other);
    EXPECT_TRUE(hungUp());
    ::close(master);
}

// The system call a process is blocked in, as the kernel shows it; "" when it is not blocked.
long blockedIn(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    in >> first;
    if (first.empty() || first == "running" || first[0] < '0' || first[0] > '9') return -1;
    return std::stol(first);
}

// A reader waiting for a writer at the pipe's other end is released by any open for writing,
// even one closed at once. It must still be waiting in its open after the load and the save.
TEST(SettingsFileNotAFile, APipeWithAWaitingReaderIsRefusedAndTheReaderKeepsWaiting) {
    WorkingDir dir;
    ASSERT_EQ(::mkfifo("Tolvane.ini", 0666), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(report[0]);
        const int fd = ::open("Tolvane.ini", O_RDONLY);
        char got = 0;
        const ssize_t n = fd < 0 ? -1 : ::read(fd, &got, 1);
        const char said = n == 1 ? got : n == 0 ? 'E' : '!';
        ::_exit(::write(report[1], &said, 1) == 1 ? 0 : 1);
    }
    ::close(report[1]);
    // Waits until the reader is in its open (no clock decides: only a hang reaches the limit).
    const auto deadline = std::chrono::steady_clock::now() + hangLimit;
    while (blockedIn(reader) != SYS_openat && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(blockedIn(reader), SYS_openat) << "the reader never got to wait at the pipe";

    expectRefusedUnopened((dir.path() / "Tolvane.ini").string(), {"Tolvane.ini"});
    EXPECT_EQ(blockedIn(reader), SYS_openat) << "the reader was released";

    // Its own writer releases it, and the first thing it reads is what that writer wrote.
    const int writer = ::open("Tolvane.ini", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "w", 1), 1);
    ::close(writer);
    char said = 0;
    EXPECT_EQ(::read(report[0], &said, 1), 1);
    EXPECT_EQ(said, 'w');
    ::close(report[0]);
    int status = 0;
    ::waitpid(reader, &status, 0);
}

TEST(SettingsFileNotAFile, ASocketAtTheNameIsNoFileEither) {
    WorkingDir dir;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "Tolvane.ini");
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    expectRefusedUnopened((dir.path() / "Tolvane.ini").string(), {"Tolvane.ini"});
    ::close(listening);
}

// Puts a pipe in place of the file in the moment between the name's lookup and the open of what
// it named, as another process could. The open goes to the file the name named, never to the
// pipe; this layer notes any descriptor for input or output that is not a regular file.
class PipeAfterTheLookup : public FileLayer {
public:
    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if (path.starts_with("/proc/self/fd/") && !swapped_) {
            swapped_ = true;
            if (::mkfifo("pipe", 0666) != 0 || ::rename("pipe", "Tolvane.ini") != 0) return -1;
        }
        const int fd = FileLayer::openat(dir, path, flags, mode);
        struct stat info{};
        if (fd >= 0 && (flags & O_PATH) == 0 && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) &&
            !S_ISDIR(info.st_mode))
            openedOther = true;
        return fd;
    }
    bool openedOther = false;

private:
    bool swapped_ = false;
};

TEST(SettingsFileNotAFile, ANameIsLookedUpOnceAndWhatItNamedIsWhatIsOpened) {
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "save" : "load");
        WorkingDir dir;
        WorkingDir::write(recordBytes(someFields));
        const auto run = fixtures::inChild([&] {
            const auto files = std::make_shared<PipeAfterTheLookup>();
            const SettingsFile file("Tolvane.ini", files);
            std::string seen = messageOf([&] {
                if (saving)
                    file.save(settings::SettingsRecord::defaults());
                else if (file.load() != recordOf(someFields))
                    throw Error("another record");
            });
            return seen + (files->openedOther ? "|opened the pipe" : "");
        });
        ASSERT_TRUE(run.finished) << "waited on the pipe";
        EXPECT_TRUE(run.ok());
        EXPECT_EQ(run.report, "");
        EXPECT_EQ(typeOf("Tolvane.ini"), S_IFIFO);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
    }
}

}  // namespace
