// A first settings file appears at its name whole or not at all, as another instance of the
// program sees it, on a folder that makes no file without a name: a FUSE file system (bindfs)
// over a folder of the test's, as a network or user-space file system would be.
//
// The first instance starts (loads, which creates the file) traced, and is held as it is about
// to make one of its system calls; the second instance starts while it is held, and says what it
// read; then the first goes on to its end. The first instance is held at each of its calls in
// turn, so the second looks at every state the first one's file can be in, whatever the speed
// of the machine.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane::fixtures;
using tolvane::settings::SettingsFile;
using tolvane::settings::SettingsRecord;

constexpr long fuseMagic = 0x65735546;
constexpr auto hangLimit = std::chrono::seconds(60);

// What a start read: its message, or the record's bytes in hex.
std::string startHere() {
    SettingsRecord record;
    const std::string message = messageOf([&] { record = SettingsFile().load(); });
    if (!message.empty()) return message;
    std::ostringstream hex;
    for (const unsigned byte : record.encode()) hex << std::hex << (byte >> 4) << (byte & 15);
    return hex.str();
}

std::string defaultsHex() {
    std::ostringstream hex;
    for (const unsigned byte : defaultFileBytes) hex << std::hex << (byte >> 4) << (byte & 15);
    return hex.str();
}

// A start in a child of its own, as another instance; "" with what it read in report.
struct Start {
    pid_t pid = -1;
    int output = -1;
};

// traced: the child stops at once, to be traced from there.
Start beginStart(bool traced) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (traced && (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP)))
            ::_exit(3);
        const std::string read = startHere();
        const bool written =
            ::write(fds[1], read.data(), read.size()) == static_cast<ssize_t>(read.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// What the start said, once it ended; "ended with status N" where it did not end well.
std::string endOf(const Start& start) {
    std::string read;
    char buffer[256];
    for (ssize_t n; (n = ::read(start.output, buffer, sizeof buffer)) > 0;)
        read.append(buffer, static_cast<std::size_t>(n));
    ::close(start.output);
    int status = 0;
    ::waitpid(start.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "ended with status " + std::to_string(status);
    return read;
}

// Runs the traced child until it is about to make its n-th system call, and leaves it stopped
// there; with n 0, to its end. The calls it began.
int runUntilCall(pid_t pid, int n) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return 0;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int calls = 0, signal = 0;
    bool inCall = false;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
        signal = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status)) return calls;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        inCall = !inCall;
        if (inCall && ++calls == n) return calls;
    }
}

// Empties the shared folder: no settings file, nothing beside it.
void clearFolder() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        std::filesystem::remove_all(entry.path());
}

class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void require(bool ok, const std::string& what) {
    if (!ok) throw Unavailable(what + ": " + std::strerror(errno));
}

// bindfs over "under", mounted at "shared" in a mount namespace of the process's own, and the
// working directory; unmounted when it goes.
class FuseFolder {
public:
    FuseFolder() {
        require(::unshare(CLONE_NEWNS) == 0, "a mount namespace of its own");
        require(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
                "private mounts");
        std::filesystem::create_directory("under");
        std::filesystem::create_directory("shared");
        daemon_ = ::fork();
        if (daemon_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execlp("bindfs", "bindfs", "-f", "under", "shared", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        require(daemon_ > 0, "fork");
        const auto deadline = std::chrono::steady_clock::now() + hangLimit;
        for (struct statfs where{};; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            if (::statfs("shared", &where) == 0 && where.f_type == fuseMagic) break;
            int status = 0;
            if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
                daemon_ = -1;
                errno = 0;
                require(false, WIFEXITED(status) && WEXITSTATUS(status) == 127
                                   ? "bindfs is not installed (scripts/setup installs it)"
                                   : "bindfs ended with status " + std::to_string(status) +
                                         " (it needs /dev/fuse)");
            }
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("bindfs did not mount the folder");
        }
        std::filesystem::current_path("shared");
    }
    FuseFolder(const FuseFolder&) = delete;
    FuseFolder& operator=(const FuseFolder&) = delete;
    ~FuseFolder() {
        if (daemon_ < 0) return;
        std::error_code ignored;
        std::filesystem::current_path("..", ignored);
        ::umount2("shared", MNT_DETACH);
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }

private:
    pid_t daemon_ = -1;
};

// In the child that owns the mount: one line per fault found; "unavailable <why>" where the
// folder cannot be made here; "calls <n>" once.
std::string secondInstanceAtEveryCall() {
    std::ostringstream report;
    try {
        FuseFolder folder;
        if (unnamedFilesHere()) report << "note: this FUSE folder makes files without a name\n";
        const std::string defaults = defaultsHex();

        // How many calls the first instance's start makes on its own.
        const Start alone = beginStart(true);
        const int calls = runUntilCall(alone.pid, 0);
        if (endOf(alone) != defaults) report << "a start alone did not create the defaults\n";
        report << "calls " << calls << "\n";

        for (int n = 1; n <= calls; ++n) {
            clearFolder();
            const Start first = beginStart(true);
            const bool held = runUntilCall(first.pid, n) == n;
            const std::string second = endOf(beginStart(false));
            if (held) ::ptrace(PTRACE_DETACH, first.pid, nullptr, nullptr);
            const std::string firstRead = endOf(first);
            const std::string where = "the first start held at call " + std::to_string(n) + ": ";
            if (second != defaults) report << where << "the second read " << second << "\n";
            if (firstRead != defaults) report << where << "the first read " << firstRead << "\n";
            if (WorkingDir::read() != defaultFileBytes)
                report << where << "the file holds " << WorkingDir::read().size() << " bytes\n";
            // A third start finds nothing beside the file, or removes it.
            if (startHere() != defaults) report << where << "a third start failed\n";
            std::set<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator("."))
                names.insert(entry.path().filename().string());
            if (names != std::set<std::string>{"Tolvane.ini"})
                report << where << "left " << ::testing::PrintToString(names) << "\n";
        }
    } catch (const Unavailable& why) {
        return std::string("unavailable ") + why.what();
    }
    return report.str();
}

TEST(SettingsFileFirstFile, AnotherInstanceNeverReadsAHalfMadeFirstFileOnAFuseFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE folder takes root";
    WorkingDir dir;
    const ChildResult run = inChild(secondInstanceAtEveryCall, std::chrono::seconds(600));
    ASSERT_TRUE(run.ok()) << "the test's child ended with status " << run.status << ": "
                          << run.report;
    if (run.report.starts_with("unavailable ")) GTEST_SKIP() << run.report.substr(12);
    std::istringstream lines(run.report);
    int calls = 0;
    std::string faults;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("calls "))
            calls = std::stoi(line.substr(6));
        else if (line.starts_with("note: "))
            ::testing::Test::RecordProperty("note", line.substr(6));
        else
            faults += line + "\n";
    }
    EXPECT_GT(calls, 0);
    ::testing::Test::RecordProperty("calls of a first start", calls);
    EXPECT_EQ(faults, "");
}

}  // namespace
