// The settings file under real faults of the file system and of the process, driven as the
// program drives it: the restore at the first timer tick, a language change (which saves) and the
// save when the window is destroyed. Each fault is switched on either before the first tick or
// while the program runs. Whatever happens, every failure shows its message, the program goes on
// to the end, and the file is left holding a complete record or nothing at all.
//
// Each case runs in a child process: the faults (a mount namespace of its own, fewer privileges,
// lower limits) must not outlive it. The child reports what it saw through a pipe.

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/form.h"
#include "working_dir.h"

namespace {

using namespace tolvane;
using fixtures::Bytes;
using fixtures::defaultFileBytes;
using fixtures::WorkingDir;

enum class Fault {
    ReadOnlyDirectory,   // the directory's write permission taken away, for a user other than root
    ReadOnlyFileSystem,  // the directory remounted read-only
    FullTmpfs,           // a small tmpfs filled up to the last block
    FullExt4,            // a small ext4 on a loop device, filled up to the last block
    FileSizeLimit,       // the process may write no file beyond 32 bytes (RLIMIT_FSIZE)
    NoFreeDescriptor,    // every descriptor the process may have is in use (RLIMIT_NOFILE)
    VanishedDirectory,   // the working directory removed under the running program
};

enum class When { AtStart, WhileRunning };

// What the child saw. unavailable says why the fault cannot be set up on this machine, broken
// which step of the set-up failed where it should not.
struct Report {
    std::string unavailable;
    std::string broken;
    std::vector<std::string> shown;
    std::string label4;  // a caption the language change sets before it saves
    bool destroyed = false;
    bool fileExists = false;
    Bytes file;
    std::vector<std::string> leftovers;  // temporary files of a save
};

constexpr std::string_view englishLabel4 = "Set Video DivX Bitrate :";

// Linux's number for a file grown beyond the process's limit, as the error box shows it.
static_assert(EFBIG == 27);

// ---- In the child ----

// The machine does not offer what the fault needs (mounts, another user).
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A step of the set-up that should work anywhere did not.
class SetupFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void require(bool ok, const std::string& what) {
    if (!ok) throw Unavailable(what + ": " + std::strerror(errno));
}

void check(bool ok, const std::string& what) {
    if (!ok) throw SetupFailed(what + ": " + std::strerror(errno));
}

#ifdef TOLVANE_SANITIZED
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The case's own directory: the working directory, the place of a mount, the one taken away.
constexpr const char* caseDir = "case";

class FaultInChild {
public:
    explicit FaultInChild(Fault fault) : fault_(fault) {}

    // Before the window exists: the environment the fault needs. Leaves the process in the
    // case's directory.
    void prepare() {
        check(::mkdir(caseDir, 0755) == 0, "mkdir");
        absolute_ = std::filesystem::absolute(caseDir).string();
        switch (fault_) {
            case Fault::ReadOnlyDirectory:
                check(::chdir(caseDir) == 0, "chdir");
                dropRootPrivileges();
                break;
            case Fault::ReadOnlyFileSystem:
                privateMounts();
                require(::mount(caseDir, caseDir, nullptr, MS_BIND, nullptr) == 0, "a bind mount");
                check(::chdir(caseDir) == 0, "chdir");
                break;
            case Fault::FullTmpfs:
                privateMounts();
                require(::mount("tolvane", caseDir, "tmpfs", MS_NOSUID | MS_NODEV,
                                "size=64k,mode=0755") == 0,
                        "a tmpfs mount");
                check(::chdir(caseDir) == 0, "chdir");
                break;
            case Fault::FullExt4:
                privateMounts();
                mountExt4();
                check(::chdir(caseDir) == 0, "chdir");
                break;
            case Fault::FileSizeLimit:
                // Beyond the limit a write fails with EFBIG instead of ending the process.
                std::signal(SIGXFSZ, SIG_IGN);
                check(::chdir(caseDir) == 0, "chdir");
                break;
            case Fault::NoFreeDescriptor:
                if (sanitized)
                    throw Unavailable(
                        "the undefined-behaviour checker probes memory through a pipe of its own "
                        "and reports a false fault when it cannot open one");
                check(::chdir(caseDir) == 0, "chdir");
                break;
            case Fault::VanishedDirectory:
                check(::chdir(caseDir) == 0, "chdir");
                break;
        }
    }

    void switchOn() {
        switch (fault_) {
            case Fault::ReadOnlyDirectory:
                check(::chmod(".", 0555) == 0, "chmod");
                break;
            case Fault::ReadOnlyFileSystem:
                require(
                    ::mount(nullptr, ".", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0,
                    "a read-only remount");
                break;
            case Fault::FullTmpfs:
            case Fault::FullExt4:
                fill();
                break;
            case Fault::FileSizeLimit:
                setSoftLimit(RLIMIT_FSIZE, 32);
                break;
            case Fault::NoFreeDescriptor:
                useEveryDescriptor();
                break;
            case Fault::VanishedDirectory:
                std::filesystem::remove_all(absolute_);
                break;
        }
    }

    // After the window is gone, so that the child can look at the file and report.
    void switchOff() {
        for (int fd : fillers_) ::close(fd);
        fillers_.clear();
        if (fault_ == Fault::NoFreeDescriptor) setSoftLimit(RLIMIT_NOFILE, savedLimit_);
    }

private:
    // Mounts made from here on are seen by this process alone and vanish with it.
    static void privateMounts() {
        require(::unshare(CLONE_NEWNS) == 0, "a mount namespace of its own");
        require(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
                "private mounts");
    }

    // Root may write anywhere; as root the case is run by "nobody" in a directory it owns.
    static void dropRootPrivileges() {
        if (::geteuid() != 0) return;
        const passwd* nobody = ::getpwnam("nobody");
        require(nobody != nullptr, "the user nobody");
        check(::chown(".", nobody->pw_uid, nobody->pw_gid) == 0, "chown");
        require(::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
                    ::setuid(nobody->pw_uid) == 0,
                "dropping privileges");
    }

    void setSoftLimit(int resource, rlim_t value) {
        rlimit limit{};
        check(::getrlimit(resource, &limit) == 0, "getrlimit");
        if (resource == RLIMIT_NOFILE && savedLimit_ == 0) savedLimit_ = limit.rlim_cur;
        limit.rlim_cur = value;
        check(::setrlimit(resource, &limit) == 0, "setrlimit");
    }

    // An 8 MiB ext4 made in a file beside the case's directory and mounted on it through a loop
    // device, which the kernel lets go again once the mount namespace is gone.
    static void mountExt4() {
        const char* image = "ext4.img";
        const int file = ::open(image, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        check(file >= 0 && ::ftruncate(file, 8 << 20) == 0, "the disk's image");
        const pid_t mkfs = ::fork();
        if (mkfs == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            for (const char* program : {"mkfs.ext4", "/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"})
                ::execlp(program, program, "-q", "-F", image, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        require(mkfs > 0 && ::waitpid(mkfs, &status, 0) == mkfs, "running mkfs.ext4");
        require(WIFEXITED(status) && WEXITSTATUS(status) != 127, "mkfs.ext4 (e2fsprogs)");
        check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "mkfs.ext4");

        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        require(control >= 0, "/dev/loop-control");
        // Another program may take the free device first.
        std::string device;
        int loop = -1;
        for (int attempt = 0; attempt < 20 && loop < 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            require(number >= 0, "a free loop device");
            device = "/dev/loop" + std::to_string(number);
            loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            require(loop >= 0, device);
            loop_config config{};
            config.fd = static_cast<unsigned>(file);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
                require(errno == EBUSY, "attaching the image to " + device);
                ::close(loop);
                loop = -1;
            }
        }
        ::close(control);
        ::close(file);
        require(loop >= 0, "a loop device that stays free");
        require(::mount(device.c_str(), caseDir, "ext4", MS_NOSUID | MS_NODEV, nullptr) == 0,
                "an ext4 mount");
        ::close(loop);
        check(::chmod(caseDir, 0755) == 0, "chmod");
    }

    // Takes every block: in pieces smaller than any block, again after each flush, as a file
    // system that allocates late may give back what it held in reserve once it has written.
    void fill() {
        const int fd = ::open("filler", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        check(fd >= 0, "the filler file");
        const std::vector<char> piece(512, 'x');
        for (bool wrote = true; wrote;) {
            wrote = false;
            while (::write(fd, piece.data(), piece.size()) > 0) wrote = true;
            check(errno == ENOSPC, "filling the disk");
            ::fsync(fd);
        }
        ::close(fd);
        // Not a byte more goes into a new file, if one can be made at all.
        const int probe = ::open("probe", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool full = (probe >= 0 ? ::write(probe, "x", 1) < 0 : true) && errno == ENOSPC;
        if (probe >= 0) ::close(probe);
        ::unlink("probe");
        check(full, "a full disk");
    }

    void useEveryDescriptor() {
        setSoftLimit(RLIMIT_NOFILE, 64);
        for (;;) {
            const int fd = ::dup(0);
            if (fd < 0) break;
            fillers_.push_back(fd);
        }
        check(errno == EMFILE, "using up the descriptors");
    }

    Fault fault_;
    std::string absolute_;
    std::vector<int> fillers_;
    rlim_t savedLimit_ = 0;
};

// What the file holds at the end.
enum class After {
    NoFile,
    Unchanged,  // the record from before
    Saved,      // the record the language change and the close saved
};

struct Case {
    const char* name;
    Fault fault;
    When when;
    bool fileBefore;      // a complete record is there before the start
    const char* message;  // shown by a failing load and by each save; "" for none
    After after;
};

// Names the case in the test's output.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Report runCase(const Case& c) {
    Report report;
    FaultInChild fault(c.fault);
    try {
        fault.prepare();
        if (c.fileBefore) WorkingDir::write(defaultFileBytes);

        TForm1 form([&](const std::string& text) { report.shown.push_back(text); });
        if (c.when == When::AtStart) fault.switchOn();
        form.Timer1.tick();
        if (c.when == When::WhileRunning) fault.switchOn();
        form.LeInput.type("123");
        form.LangBox.pick(1);
        report.label4 = form.Label4.caption();
        form.destroy();
        report.destroyed = form.destroyed();
        fault.switchOff();
    } catch (const Unavailable& why) {
        report.unavailable = why.what();
        return report;
    } catch (const SetupFailed& why) {
        report.broken = why.what();
        return report;
    }
    report.fileExists = WorkingDir::exists();
    if (report.fileExists) report.file = WorkingDir::read();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".Tolvane.ini")) report.leftovers.push_back(name);
    }
    return report;
}

// One item a line: a tag, a blank, the value (bytes in hex).
std::string serialise(const Report& report) {
    std::ostringstream out;
    if (!report.unavailable.empty()) out << "unavailable " << report.unavailable << '\n';
    if (!report.broken.empty()) out << "broken " << report.broken << '\n';
    for (const std::string& text : report.shown) out << "shown " << text << '\n';
    out << "label4 " << report.label4 << '\n';
    out << "destroyed " << report.destroyed << '\n';
    if (report.fileExists) {
        out << "file ";
        for (unsigned byte : report.file) out << std::hex << (byte >> 4) << (byte & 15);
        out << std::dec << '\n';
    }
    for (const std::string& name : report.leftovers) out << "leftover " << name << '\n';
    return out.str();
}

Report parse(const std::string& text) {
    Report report;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        const std::string tag = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (tag == "unavailable") report.unavailable = value;
        if (tag == "broken") report.broken = value;
        if (tag == "shown") report.shown.push_back(value);
        if (tag == "label4") report.label4 = value;
        if (tag == "destroyed") report.destroyed = value == "1";
        if (tag == "leftover") report.leftovers.push_back(value);
        if (tag == "file") {
            report.fileExists = true;
            for (std::size_t i = 0; i + 1 < value.size(); i += 2)
                report.file.push_back(
                    static_cast<std::uint8_t>(std::stoi(value.substr(i, 2), nullptr, 16)));
        }
    }
    return report;
}

// ---- In the test ----

// Runs the case in a child; a child that does not end normally fails the test.
Report inChild(const Case& c) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = serialise(runCase(c));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the case's process did not end normally (status " << status << ")";
    return parse(text);
}

class RealFaultTest : public ::testing::TestWithParam<Case> {
protected:
    WorkingDir dir;
};

TEST_P(RealFaultTest, EachFailureIsShownAndTheFileStaysWhole) {
    const Case& c = GetParam();
    const Report report = inChild(c);
    // Where permission bits bind, a directory left read-only could not be cleared away.
    std::error_code ignored;
    std::filesystem::permissions(dir.path() / caseDir, std::filesystem::perms::owner_all, ignored);
    if (!report.unavailable.empty()) GTEST_SKIP() << "not possible here: " << report.unavailable;
    ASSERT_EQ(report.broken, "") << "the set-up failed";

    // A failed load, the language change's save and the save at the end each say so; a load that
    // worked says nothing.
    const std::string message = std::string(c.message) + ".";
    const bool loadFails = c.when == When::AtStart;
    if (*c.message == '\0') {
        EXPECT_EQ(report.shown, std::vector<std::string>{});
    } else {
        EXPECT_EQ(report.shown, std::vector<std::string>(loadFails ? 3 : 2, message));
    }
    // The language change went through to its last step, and the window to its end.
    EXPECT_EQ(report.label4, englishLabel4);
    EXPECT_TRUE(report.destroyed);

    EXPECT_EQ(report.fileExists, c.after != After::NoFile);
    if (c.after == After::Unchanged) {
        EXPECT_EQ(report.file, defaultFileBytes);
    }
    if (c.after == After::Saved) {
        // English; the language change put the typed length back to the one loaded.
        Bytes saved = defaultFileBytes;
        saved[0] = 1;
        EXPECT_EQ(report.file, saved);
    }
    EXPECT_EQ(report.leftovers, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RealFaultTest,
    ::testing::Values(
        Case{"ReadOnlyDirectoryAtFirstStart", Fault::ReadOnlyDirectory, When::AtStart, false,
             "File access denied", After::NoFile},
        // The file itself may be written: the record goes into it where it is.
        Case{"ReadOnlyDirectoryWhileRunning", Fault::ReadOnlyDirectory, When::WhileRunning, true,
             "", After::Saved},
        Case{"ReadOnlyFileSystemAtStart", Fault::ReadOnlyFileSystem, When::AtStart, true,
             "File access denied", After::Unchanged},
        Case{"ReadOnlyFileSystemWhileRunning", Fault::ReadOnlyFileSystem, When::WhileRunning, true,
             "File access denied", After::Unchanged},
        // A first file needs a block, which a full disk does not have; a file there
        // has its own, into which the record goes.
        Case{"FullTmpfsAtFirstStart", Fault::FullTmpfs, When::AtStart, false, "Disk full",
             After::NoFile},
        Case{"FullTmpfsWhileRunning", Fault::FullTmpfs, When::WhileRunning, true, "", After::Saved},
        Case{"FullExt4AtFirstStart", Fault::FullExt4, When::AtStart, false, "Disk full",
             After::NoFile},
        Case{"FullExt4WhileRunning", Fault::FullExt4, When::WhileRunning, true, "", After::Saved},
        Case{"FileSizeLimitAtFirstStart", Fault::FileSizeLimit, When::AtStart, false,
             "I/O error 27", After::NoFile},
        Case{"FileSizeLimitWhileRunning", Fault::FileSizeLimit, When::WhileRunning, true,
             "I/O error 27", After::Unchanged},
        Case{"NoFreeDescriptorAtStart", Fault::NoFreeDescriptor, When::AtStart, true,
             "Too many open files", After::Unchanged},
        Case{"NoFreeDescriptorWhileRunning", Fault::NoFreeDescriptor, When::WhileRunning, true,
             "Too many open files", After::Unchanged},
        Case{"VanishedDirectoryWhileRunning", Fault::VanishedDirectory, When::WhileRunning, true,
             "Invalid filename", After::NoFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
