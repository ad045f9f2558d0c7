// A save killed at any moment leaves the settings file holding its old content or the new record,
// never a mixed one, whichever way the save writes; and the next start removes what the killed
// saves left beside the file.
//
// The saving process is a child that the test traces from one system call to the next: it is
// killed as it is about to make its N-th call, first for each N from 1 to the number of calls a
// whole save makes, then for N drawn at random from that range. Only a system call can change the
// file, so the kills reach every state a kill can leave, and the count, not the clock, decides
// when a kill comes: on a loaded machine the test runs longer and checks the same.

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "settings/file_layer.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane::fixtures;
using tolvane::settings::FileLayer;
using tolvane::settings::RecordSize;
using tolvane::settings::SettingsFile;
using tolvane::settings::SettingsRecord;

constexpr int totalKills = 1000;
constexpr int exitTracingRefused = 3;

SettingsRecord newRecord() {
    SettingsRecord record;
    for (std::size_t i = 0; i < record.fields.size(); ++i)
        record.fields[i] = -1 - static_cast<std::int32_t>(i);
    return record;
}

Bytes newBytes() {
    const auto bytes = newRecord().encode();
    return {bytes.begin(), bytes.end()};
}

// What the file system does where the machine's own cannot show it: makes no file without a name
// (NFS, FUSE), and maybe knows no rename that refuses to replace (NFS, FUSE), nor links (FAT).
enum class FileSystem { AsItIs, NoUnnamedFiles, NoRenameWithoutReplacing, NoLinksEither };

class Without : public FileLayer {
public:
    explicit Without(FileSystem fs) : fs_(fs) {}
    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) return refuse(EOPNOTSUPP);
        return FileLayer::openat(dir, path, flags, mode);
    }
    int renameat2(int fromDir, const std::string& from, int toDir, const std::string& to,
                  unsigned flags) override {
        if (fs_ != FileSystem::NoUnnamedFiles) return refuse(EINVAL);
        return FileLayer::renameat2(fromDir, from, toDir, to, flags);
    }
    int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
               int flags) override {
        if (fs_ == FileSystem::NoLinksEither) return refuse(EPERM);
        return FileLayer::linkat(fromDir, from, toDir, to, flags);
    }

private:
    static int refuse(int reason) {
        errno = reason;
        return -1;
    }
    FileSystem fs_;
};

// A child that stops at once, to be traced, and then saves the new record in the working
// directory.
pid_t startSaver(FileSystem fs) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(exitTracingRefused);
        ::raise(SIGSTOP);
        try {
            std::shared_ptr<FileLayer> files;
            if (fs != FileSystem::AsItIs) files = std::make_shared<Without>(fs);
            SettingsFile("Tolvane.ini", files).save(newRecord());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

struct TracedSave {
    int calls = 0;  // system calls the child began
    bool killed = false;
    int status = 0;  // as waitpid gives it
};

// Lets the child run until it is about to make its killAt-th system call and kills it there;
// with killAt 0, to its end.
TracedSave traceSaver(pid_t pid, int killAt) {
    TracedSave run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) {
        run.status = status;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool inCall = false;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
        signal = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // handed on to the child
            continue;
        }
        inCall = !inCall;

        if (inCall && ++run.calls == killAt) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.killed = true;
            break;
        }
    }
    run.status = status;
    return run;
}

std::optional<Bytes> contentOf(const std::string& name) {
    if (!std::filesystem::exists(name)) return std::nullopt;
    return WorkingDir::read(name);
}

// The state a scenario starts from, and what else must hold whatever the save got to.
struct Scenario {
    const char* name;
    std::optional<Bytes> old;    // the file's content before; none: no file
    bool secondName = false;     // a hard link "second"
    bool owner = false;          // the file belongs to another user (nobody), who keeps it
    bool link = false;           // "Tolvane.ini" is a symbolic link to "real/settings.bin"
    bool renamed = false;        // the save names a new file and renames it: a kill between leaves
                                 // that name
    bool createdByName = false;  // a first file created by its name, then written
    FileSystem fs = FileSystem::AsItIs;
    bool fullDisk = false;  // the file system has no free block left
};

void prepare(const Scenario& s) {
    std::error_code ignored;
    std::filesystem::remove("Tolvane.ini", ignored);
    std::filesystem::remove("second", ignored);
    std::filesystem::remove_all("real", ignored);
    const std::string file = s.link ? "real/settings.bin" : "Tolvane.ini";
    if (s.link) {
        std::filesystem::create_directory("real");
        std::filesystem::create_symlink(file, "Tolvane.ini");
    }
    if (!s.old) return;
    WorkingDir::write(*s.old, file);
    if (s.secondName) std::filesystem::create_hard_link(file, "second");
    // The user's file in the user's directory.
    if (s.owner && (::chown(file.c_str(), nobodyUid(), nobodyGid()) != 0 ||
                    ::chown(".", nobodyUid(), nobodyGid()) != 0))
        ADD_FAILURE() << "chown";
}

enum class Found { Old, New, Other };

// What the kill left: the old content, the new record, or something else, described in why.
Found look(const Scenario& s, std::string& why) {
    const std::string file = s.link ? "real/settings.bin" : "Tolvane.ini";
    const std::optional<Bytes> now = contentOf(file);
    std::ostringstream out;
    if (s.link && !std::filesystem::is_symlink("Tolvane.ini")) out << "the link is gone; ";
    if (s.secondName && contentOf("second") != now) out << "the second name shows another file; ";
    struct stat info{};
    if (s.owner && now && (::stat(file.c_str(), &info) != 0 || info.st_uid != nobodyUid()))
        out << "the owner changed; ";
    Found found = Found::Other;
    const Bytes fresh = newBytes();
    if (now == s.old) {
        found = Found::Old;
    } else if (now && now->size() >= RecordSize &&
               std::equal(fresh.begin(), fresh.end(), now->begin())) {
        // A longer file keeps its tail until it is cut to the record.
        const bool tailKept =
            s.old && now->size() == s.old->size() &&
            std::equal(now->begin() + RecordSize, now->end(), s.old->begin() + RecordSize);
        if (now->size() == RecordSize || tailKept) found = Found::New;
    } else if (s.createdByName && !s.old && now && now->empty()) {
        // Created by its name (through a link to nothing, the kernel creates the file the link
        // leads to) and killed before the record was written: an empty file, which a load
        // reports as too short.
        found = Found::Old;
    }
    if (found == Found::Other) {
        out << "the file holds ";
        if (!now)
            out << "nothing";
        else
            out << now->size() << " bytes, neither the old content nor the new record";
    }
    why = out.str();
    return why.empty() ? found : Found::Other;
}

// Whatever a save left beside the scenario's own names, in the working directory.
std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name != "Tolvane.ini" && name != "second" && name != "real") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> leftoversOf(uid_t owner) {
    std::vector<std::string> names;
    struct stat info{};
    for (const std::string& name : leftovers())
        if (::lstat(name.c_str(), &info) == 0 && info.st_uid == owner) names.push_back(name);
    return names;
}

// A small tmpfs of its own, in a mount namespace of the test's own, whose folder "work" becomes
// the working directory; fill() then takes every block that is left. Unmounted when it goes.
class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& under) : disk_(under / "disk") {
        static const std::string privateMounts = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("a mount namespace of its own: ") + std::strerror(errno);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("private mounts: ") + std::strerror(errno);
            return std::string();
        }();
        unavailable_ = privateMounts;
        if (!unavailable_.empty()) return;
        std::filesystem::create_directory(disk_);
        if (::mount("tolvane", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            unavailable_ = std::string("a tmpfs mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        std::filesystem::create_directory(disk_ / "work");
        std::filesystem::current_path(disk_ / "work");
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() {
        if (!mounted_) return;
        std::error_code ignored;
        std::filesystem::current_path(disk_.parent_path(), ignored);
        ::umount2(disk_.c_str(), MNT_DETACH);
    }

    // Why the disk could not be made, or "".
    const std::string& unavailable() const { return unavailable_; }

    // Takes every free block; true where a new file then gets none.
    bool fill() const {
        const std::string filler = (disk_ / "filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        const std::string probe = (disk_ / "probe").string();
        const int test = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool full = (test >= 0 ? ::write(test, "x", 1) < 0 : true) && errno == ENOSPC;
        if (test >= 0) ::close(test);
        ::unlink(probe.c_str());
        return full;
    }

private:
    std::filesystem::path disk_;
    std::string unavailable_;
    bool mounted_ = false;
};

TEST(SettingsFileKill, AKilledSaveLeavesTheOldContentOrTheNewRecordAndTheNextStartItsLeftovers) {
    Bytes longer = defaultFileBytes;
    longer.resize(100, 0x5A);
    const Bytes shorter(defaultFileBytes.begin(), defaultFileBytes.begin() + 10);
    std::vector<Scenario> scenarios = {
        {.name = "replaced", .old = defaultFileBytes, .renamed = true},
        // Made whole without a name and given its own at once: a kill leaves nothing beside it.
        {.name = "first file", .old = std::nullopt},
        {.name = "in place, a second name", .old = defaultFileBytes, .secondName = true},
        {.name = "in place, a longer file", .old = longer, .secondName = true},
        {.name = "in place, a shorter file", .old = shorter, .secondName = true},
        {.name = "in place, through a link", .old = defaultFileBytes, .link = true},
        {.name = "created through a link to nothing",
         .old = std::nullopt,
         .link = true,
         .createdByName = true},
        // Where no file can be made without a name, a first file is made and written under names
        // of its own and named last: a kill on the way leaves one of those, or both names of
        // the whole file. By a rename that refuses to replace, by a link, by a plain rename.
        {.name = "first file, no unnamed file",
         .old = std::nullopt,
         .renamed = true,
         .fs = FileSystem::NoUnnamedFiles},
        {.name = "first file, no rename without replacing either",
         .old = std::nullopt,
         .renamed = true,
         .fs = FileSystem::NoRenameWithoutReplacing},
        {.name = "first file, no link either",
         .old = std::nullopt,
         .renamed = true,
         .fs = FileSystem::NoLinksEither},
    };
    // Giving a file to another user takes root, as the tests run here and in CI.
    if (::geteuid() == 0)
        scenarios.push_back({.name = "another user's file",
                             .old = defaultFileBytes,
                             .owner = true,
                             .renamed = true});

    // A full disk takes a mount, which takes root, as the tests run here and in CI. The new file
    // gets no block, and the record goes into the old file's own.
    if (::geteuid() == 0)
        scenarios.push_back(
            {.name = "in place, a full disk", .old = defaultFileBytes, .fullDisk = true});
    else
        ::testing::Test::RecordProperty("in place, a full disk", "needs root to mount a disk");

    // A start after the kill: it removes what the killed save left. Where the new file was
    // already given to its user, root's start leaves it to the start of that user.
    const auto start = [] {
        try {
            SettingsFile().load();
        } catch (const std::exception&) {
            // A file that a kill left short is reported so; the leftovers go all the same.
        }
        return std::string();
    };
    const auto startAfterTheKill = [&](const Scenario& s) {
        if (!s.owner) return start();
        const std::vector<std::string> users = leftoversOf(nobodyUid());
        start();
        if (leftovers() != users) return std::string("root's start took the user's leftovers");
        if (!users.empty() && !inChild([&] { return becomeNobody() ? start() : "no"; }).ok())
            return std::string("the user's start failed");
        return std::string();
    };

    std::mt19937 random{std::random_device{}()};
    int killsLeft = totalKills;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        Scenario s = scenarios[i];
        SCOPED_TRACE(s.name);
        WorkingDir dir;
        std::optional<FullDisk> disk;
        if (s.fullDisk) {
            disk.emplace(dir.path());
            ASSERT_EQ(disk->unavailable(), "") << "a full disk cannot be made here";
        }
        // Where no file can be made without a name, every save writes in place, and a first file
        // is made under names of its own.
        if (!unnamedFilesHere()) {
            s.renamed = !s.old && !s.link;
            ::testing::Test::RecordProperty("unnamed files", noUnnamedFiles);
        }

        // How many system calls a whole save makes.
        prepare(s);
        if (s.fullDisk) {
            ASSERT_TRUE(disk->fill()) << "the disk could not be filled";
        }
        const TracedSave whole = traceSaver(startSaver(s.fs), 0);
        ASSERT_FALSE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == exitTracingRefused)
            << "this machine does not let a process trace its child";
        ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0)
            << "the save failed (status " << whole.status << ")";
        ASSERT_GT(whole.calls, 0);
        std::uniform_int_distribution<int> randomCall(1, whole.calls);

        // Every call once, then calls at random up to the scenario's share of the kills.
        const int kills = std::max(whole.calls, killsLeft / static_cast<int>(scenarios.size() - i));
        int killed = 0, old = 0, fresh = 0, leftBehind = 0;
        for (int attempt = 0; killed < kills; ++attempt) {
            ASSERT_LT(attempt, 3 * kills) << "the saves keep ending before the kill";
            prepare(s);
            const int killAt = attempt < whole.calls ? attempt + 1 : randomCall(random);
            const TracedSave run = traceSaver(startSaver(s.fs), killAt);
            if (!run.killed) continue;  // this save made fewer calls than the first
            ++killed;
            const std::string where = "kill " + std::to_string(killed) + ", at system call " +
                                      std::to_string(run.calls) + " of " +
                                      std::to_string(whole.calls);
            std::string why;
            const Found found = look(s, why);
            ASSERT_NE(found, Found::Other) << where << ": " << why;
            (found == Found::Old ? old : fresh)++;
            const std::vector<std::string> left = leftovers();
            if (!left.empty()) {
                ++leftBehind;
                EXPECT_TRUE(s.renamed) << where << ": left " << ::testing::PrintToString(left);
            }
            ASSERT_EQ(startAfterTheKill(s), "") << where;
            ASSERT_EQ(leftovers(), std::vector<std::string>{})
                << where << ": the next start left what the kill left";
        }
        killsLeft -= killed;
        // The kills fell before the new record was in place and after it, and between the naming
        // and the rename where the save names a file.
        EXPECT_GT(old, 0);
        EXPECT_GT(fresh, 0);
        if (s.renamed) {
            EXPECT_GT(leftBehind, 0) << "no kill fell between the naming and the rename";
        }
        ::testing::Test::RecordProperty(
            std::string(s.name) + ": calls, kills, old, new, kills that left a name",
            std::to_string(whole.calls) + ", " + std::to_string(killed) + ", " +
                std::to_string(old) + ", " + std::to_string(fresh) + ", " +
                std::to_string(leftBehind));
    }
    EXPECT_LE(killsLeft, 0);
}

}  // namespace
