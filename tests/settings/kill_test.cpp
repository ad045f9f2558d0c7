// A save killed at any moment leaves the settings file holding its old content or the new record,
// never a mixed one, whichever way the save writes; and the next start removes what the killed
// saves left beside the file.
//
// The saving process is a child that the test traces from one system call to the next: it is
// killed as it is about to make its N-th call, first for each N from 1 to the number of calls a
// whole save makes, then for N drawn at random from that range. Only a system call can change the
// file, so the kills reach every state a kill can leave, and the count, not the clock, decides
// when a kill comes: on a loaded machine the test runs longer and checks the same.

#include <pwd.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane::fixtures;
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

// A child that stops at once, to be traced, and then saves the new record in the working
// directory.
pid_t startSaver() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(exitTracingRefused);
        ::raise(SIGSTOP);
        try {
            SettingsFile().save(newRecord());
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

// Whatever a save left beside the scenario's own names.
std::vector<std::string> leftovers(const WorkingDir& dir) {
    std::vector<std::string> names;
    for (const std::string& name : dir.entries())
        if (name != "Tolvane.ini" && name != "second" && name != "real") names.push_back(name);
    return names;
}

std::vector<std::string> leftoversOf(const WorkingDir& dir, uid_t owner) {
    std::vector<std::string> names;
    struct stat info{};
    for (const std::string& name : leftovers(dir))
        if (::lstat(name.c_str(), &info) == 0 && info.st_uid == owner) names.push_back(name);
    return names;
}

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
    };
    // Giving a file to another user takes root, as the tests run here and in CI.
    if (::geteuid() == 0)
        scenarios.push_back({.name = "another user's file",
                             .old = defaultFileBytes,
                             .owner = true,
                             .renamed = true});

    std::mt19937 random{std::random_device{}()};
    int killsLeft = totalKills;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        Scenario s = scenarios[i];
        SCOPED_TRACE(s.name);
        WorkingDir dir;
        // Where no file can be made without a name, every save writes in place, and a first file
        // is created by its name.
        if (!unnamedFilesHere()) {
            s.createdByName = s.createdByName || !s.old;
            s.renamed = false;
            ::testing::Test::RecordProperty("unnamed files", noUnnamedFiles);
        }

        // How many system calls a whole save makes.
        prepare(s);
        const TracedSave whole = traceSaver(startSaver(), 0);
        ASSERT_FALSE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == exitTracingRefused)
            << "this machine does not let a process trace its child";
        ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0)
            << "the save failed (status " << whole.status << ")";
        ASSERT_GT(whole.calls, 0);
        std::uniform_int_distribution<int> randomCall(1, whole.calls);

        // Every call once, then calls at random up to the scenario's share of the kills.
        const int kills = std::max(whole.calls, killsLeft / static_cast<int>(scenarios.size() - i));
        int killed = 0, old = 0, fresh = 0;
        for (int attempt = 0; killed < kills; ++attempt) {
            ASSERT_LT(attempt, 3 * kills) << "the saves keep ending before the kill";
            prepare(s);
            const int killAt = attempt < whole.calls ? attempt + 1 : randomCall(random);
            const TracedSave run = traceSaver(startSaver(), killAt);
            if (!run.killed) continue;  // this save made fewer calls than the first
            ++killed;
            std::string why;
            const Found found = look(s, why);
            ASSERT_NE(found, Found::Other) << "kill " << killed << ", at system call " << run.calls
                                           << " of " << whole.calls << ": " << why;
            (found == Found::Old ? old : fresh)++;
        }
        killsLeft -= killed;
        // The kills fell before the new record was in place and after it.
        EXPECT_GT(old, 0);
        EXPECT_GT(fresh, 0);
        const std::size_t leftBehind = leftovers(dir).size();
        if (s.renamed) {
            EXPECT_GT(leftBehind, 0u) << "no kill fell between the naming and the rename";
        } else {
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
        }
        ::testing::Test::RecordProperty(std::string(s.name) + ": calls, kills, old, new, leftovers",
                                        std::to_string(whole.calls) + ", " +
                                            std::to_string(killed) + ", " + std::to_string(old) +
                                            ", " + std::to_string(fresh) + ", " +
                                            std::to_string(leftBehind));
        // The next start removes what the killed saves left; a start of the file's owner, where
        // the new file was already given to that user. Nothing else is left.
        const auto start = [] {
            try {
                SettingsFile().load();
            } catch (const std::exception&) {
                // A file that a kill left short is reported so; the leftovers go all the same.
            }
            return std::string();
        };
        if (s.owner) {
            // Root's start removes root's own leftovers (saves killed before the new file was
            // given away) and leaves the user's to the user.
            const std::vector<std::string> users = leftoversOf(dir, nobodyUid());
            start();
            EXPECT_EQ(leftovers(dir), users);
            EXPECT_TRUE(inChild([&] { return becomeNobody() ? start() : "no"; }).ok());
        } else {
            start();
        }
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    }
    EXPECT_LE(killsLeft, 0);
}

}  // namespace
