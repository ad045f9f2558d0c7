// The settings file as a hostile user and a careful administrator meet it: a link planted in a
// shared directory, another user's file, an access list and extended attributes, a pipe at the
// name, and the temporary files of saves that died or are still running. Each case is built for
// real on the file system; what changes the process's ids runs in a child.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "child_process.h"
#include "settings/file_layer.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane;
using fixtures::becomeNobody;
using fixtures::Bytes;
using fixtures::defaultFileBytes;
using fixtures::inChild;
using fixtures::messageOf;
using fixtures::nobodyGid;
using fixtures::nobodyUid;
using fixtures::recordBytes;
using fixtures::recordOf;
using fixtures::someFields;
using fixtures::WorkingDir;
using settings::FileLayer;
using settings::SettingsFile;
using settings::SettingsRecord;

const std::vector<std::int32_t> otherFields = {0,  60, 2, 2, 1,   800, 3,   1,
                                               30, 1,  1, 1, 500, 1,   133, 640};

struct stat lstatOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) info.st_ino = 0;
    return info;
}

std::optional<std::string> attributeOf(const std::string& path, const std::string& name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

std::set<std::string> entriesOf(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// ---- Symbolic links ----

constexpr const char* protectedSymlinks = "/proc/sys/fs/protected_symlinks";

std::string readSetting() {
    std::ifstream in(protectedSymlinks);
    std::string value;
    in >> value;
    return value;
}

// Keeps fs.protected_symlinks on while it lives. Where the machine has it off and the process may
// change it (root), it is switched on and put back afterwards. Runs of these tests in other build
// trees wait meanwhile on a lock on the setting itself, so that none puts the setting back while
// another relies on it.
class ProtectedSymlinks {
public:
    ProtectedSymlinks() {
        lock_ = ::open(protectedSymlinks, O_RDONLY | O_CLOEXEC);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        const std::string value = readSetting();
        if (value == "1") return;
        if (value.empty()) {
            why_ = std::string("cannot read ") + protectedSymlinks;
            return;
        }
        std::ofstream out(protectedSymlinks);
        out << "1\n";
        out.close();
        if (readSetting() == "1") {
            restore_ = value;
        } else {
            why_ = "fs.protected_symlinks is " + value + " and this process cannot switch it on";
        }
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
    ~ProtectedSymlinks() {
        if (!restore_.empty()) std::ofstream(protectedSymlinks) << restore_ << '\n';
        if (lock_ >= 0) ::close(lock_);
    }

    // Why the protection is off, or "" when it is on.
    const std::string& unavailable() const { return why_; }

private:
    int lock_ = -1;
    std::string restore_;
    std::string why_;
};

// Root starts in a world-writable sticky directory where another user planted "Tolvane.ini" as a
// link: to a file of root's, or to nothing. The kernel refuses to follow such a link for root;
// the load and every save fail as the kernel's open did, and nothing outside that directory
// changes or appears.
TEST(SettingsFileProtection, ALinkPlantedInASharedStickyDirectoryIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link as another user";
    const ProtectedSymlinks protection;
    if (!protection.unavailable().empty()) GTEST_SKIP() << protection.unavailable();

    WorkingDir dir;
    ASSERT_EQ(::chmod(".", 0755), 0);
    const Bytes secret = recordBytes(someFields);
    WorkingDir::write(secret, "secret.conf");
    for (const char* shared : {"shared", "dangling"}) {
        ASSERT_EQ(::mkdir(shared, 0755), 0);
        ASSERT_EQ(::chmod(shared, 01777), 0);
    }
    const auto planted = inChild([] {
        if (!becomeNobody()) return std::string("setresuid: ") + std::strerror(errno);
        if (::symlink("../secret.conf", "shared/Tolvane.ini") != 0 ||
            ::symlink("../absent.conf", "dangling/Tolvane.ini") != 0)
            return std::string("symlink: ") + std::strerror(errno);
        return std::string();
    });
    ASSERT_TRUE(planted.ok()) << planted.report;
    ASSERT_EQ(planted.report, "");
    const struct stat before = lstatOf("secret.conf");

    for (const char* shared : {"shared", "dangling"}) {
        SCOPED_TRACE(shared);
        const SettingsFile file(std::string(shared) + "/Tolvane.ini");
        EXPECT_EQ(messageOf([&] { file.load(); }), "File access denied");
        EXPECT_EQ(messageOf([&] { file.save(recordOf(otherFields)); }), "File access denied");
        EXPECT_EQ(entriesOf(shared), std::set<std::string>{"Tolvane.ini"});
        EXPECT_TRUE(std::filesystem::is_symlink(std::string(shared) + "/Tolvane.ini"));
    }
    const struct stat after = lstatOf("secret.conf");
    EXPECT_EQ(WorkingDir::read("secret.conf"), secret);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"secret.conf", "shared", "dangling"}));
}

// The same rule on any machine: where the kernel refuses to open the name, the save does not
// find its own way to the file behind the link.
class RefusingLinks : public FileLayer {
public:
    int open(const std::string& path, int flags, mode_t mode) override {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            errno = EACCES;
            return -1;
        }
        return FileLayer::open(path, flags, mode);
    }
};

TEST(SettingsFileProtection, ANameTheKernelRefusesToOpenIsNotReachedAnotherWay) {
    WorkingDir dir;
    const Bytes secret = recordBytes(someFields);
    WorkingDir::write(secret, "secret.conf");
    std::filesystem::create_directory("links");
    std::filesystem::create_symlink("../secret.conf", "links/Tolvane.ini");
    std::filesystem::create_directory("dangling");
    std::filesystem::create_symlink("../absent.conf", "dangling/Tolvane.ini");
    for (const char* shared : {"links", "dangling"}) {
        SCOPED_TRACE(shared);
        const SettingsFile file(std::string(shared) + "/Tolvane.ini",
                                std::make_shared<RefusingLinks>());
        EXPECT_EQ(messageOf([&] { file.load(); }), "File access denied");
        EXPECT_EQ(messageOf([&] { file.save(recordOf(otherFields)); }), "File access denied");
        EXPECT_EQ(entriesOf(shared), std::set<std::string>{"Tolvane.ini"});
    }
    EXPECT_EQ(WorkingDir::read("secret.conf"), secret);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"secret.conf", "links", "dangling"}));
}

// ---- The file's identity ----

// The user nobody saves otherFields, in a child; its report is the save's message, "" when it
// went through.
fixtures::ChildResult saveAsNobody() {
    return inChild([] {
        if (!becomeNobody()) return std::string("setresuid: ") + std::strerror(errno);
        return messageOf([] { SettingsFile().save(recordOf(otherFields)); });
    });
}

// A user's file in the user's directory, saved by root (as with sudo): it stays the user's, with
// its mode, so that the user's next run loads and saves it as before.
TEST(SettingsFileIdentity, AnotherUsersFileStaysTheirsAfterRootSavesIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save another user's file";
    WorkingDir dir;
    WorkingDir::write(recordBytes(someFields));
    ASSERT_EQ(::chmod(".", 0755), 0);
    ASSERT_EQ(::chown(".", nobodyUid(), nobodyGid()), 0);
    ASSERT_EQ(::chown("Tolvane.ini", nobodyUid(), nobodyGid()), 0);
    ASSERT_EQ(::chmod("Tolvane.ini", 0640), 0);

    const SettingsFile file;
    EXPECT_EQ(file.load(), recordOf(someFields));
    file.save(recordOf(otherFields));
    const struct stat saved = lstatOf("Tolvane.ini");
    EXPECT_EQ(saved.st_uid, nobodyUid());
    EXPECT_EQ(saved.st_gid, nobodyGid());
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(WorkingDir::read(), recordBytes(otherFields));

    const auto next = inChild([] {
        if (!becomeNobody()) return std::string("setresuid: ") + std::strerror(errno);
        const SettingsFile own;
        std::string seen = messageOf([&] {
            if (own.load() != recordOf(otherFields)) throw Error("loaded another record");
        });
        seen += "|" + messageOf([&] { own.save(recordOf(someFields)); });
        return seen;
    });
    ASSERT_TRUE(next.ok()) << next.report;
    EXPECT_EQ(next.report, "|") << "the user's next run showed an error";
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
    EXPECT_EQ(lstatOf("Tolvane.ini").st_uid, nobodyUid());
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

// A user who may write a file of root's (mode 0666) cannot give a new file to root: the record is
// written into the file itself, which stays root's.
TEST(SettingsFileIdentity, AFileTheUserMayWriteButNotOwnIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
    WorkingDir dir;
    ASSERT_EQ(::chmod(".", 0755), 0);
    ASSERT_EQ(::chown(".", nobodyUid(), nobodyGid()), 0);
    WorkingDir::write(recordBytes(someFields));
    ASSERT_EQ(::chmod("Tolvane.ini", 0666), 0);
    const struct stat before = lstatOf("Tolvane.ini");

    const auto run = saveAsNobody();
    ASSERT_TRUE(run.ok()) << run.report;
    EXPECT_EQ(run.report, "");
    const struct stat after = lstatOf("Tolvane.ini");
    EXPECT_EQ(WorkingDir::read(), recordBytes(otherFields));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

// An access list as the kernel stores it: user::rw-, user:<uid>:rw-, group::r--, mask::rw-,
// other::r--.
std::string accessList(uid_t user) {
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    constexpr std::uint32_t noId = 0xFFFFFFFF;
    put(2, 4);  // version
    const struct {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, noId}, {0x02, 6, user}, {0x04, 4, noId}, {0x10, 6, noId}, {0x20, 4, noId}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

constexpr const char* aclName = "system.posix_acl_access";
constexpr const char* noteName = "user.tolvane.note";

// The save that replaces the file gives the new one the old one's access list and extended
// attributes, whether root or the file's owner saves.
TEST(SettingsFileIdentity, TheAccessListAndExtendedAttributesAreKept) {
    for (const bool asOwner : {false, true}) {
        SCOPED_TRACE(asOwner ? "saved by the owner" : "saved by root");
        if (asOwner && ::geteuid() != 0) GTEST_SKIP() << "only root can make a file for nobody";
        WorkingDir dir;
        WorkingDir::write(recordBytes(someFields));
        const std::string acl = accessList(nobodyUid());
        const std::string note = "kept across saves";
        if (::setxattr("Tolvane.ini", aclName, acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no access list: " << std::strerror(errno);
        if (::setxattr("Tolvane.ini", noteName, note.data(), note.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
        if (asOwner) {
            ASSERT_EQ(::chmod(".", 0755), 0);
            ASSERT_EQ(::chown(".", nobodyUid(), nobodyGid()), 0);
            ASSERT_EQ(::chown("Tolvane.ini", nobodyUid(), nobodyGid()), 0);
        }
        const struct stat before = lstatOf("Tolvane.ini");
        const auto storedAcl = attributeOf("Tolvane.ini", aclName);

        if (asOwner) {
            const auto run = saveAsNobody();
            ASSERT_TRUE(run.ok()) << run.report;
            EXPECT_EQ(run.report, "");
        } else {
            EXPECT_EQ(messageOf([] { SettingsFile().save(recordOf(otherFields)); }), "");
        }
        const struct stat after = lstatOf("Tolvane.ini");
        EXPECT_EQ(WorkingDir::read(), recordBytes(otherFields));
        EXPECT_EQ(attributeOf("Tolvane.ini", aclName), storedAcl);
        EXPECT_EQ(attributeOf("Tolvane.ini", noteName), note);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
    }
}

// An attribute of the security kind, which only root may set: a user's save cannot give it to a
// new file, so it writes the record into the file itself and the attribute stays.
TEST(SettingsFileIdentity, AnAttributeTheUserCannotSetKeepsTheFileWhereItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can set an attribute of the security kind";
    WorkingDir dir;
    ASSERT_EQ(::chmod(".", 0755), 0);
    ASSERT_EQ(::chown(".", nobodyUid(), nobodyGid()), 0);
    WorkingDir::write(recordBytes(someFields));
    ASSERT_EQ(::chown("Tolvane.ini", nobodyUid(), nobodyGid()), 0);
    const std::string label = "set by root";
    if (::setxattr("Tolvane.ini", "security.tolvane", label.data(), label.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no such attribute: " << std::strerror(errno);
    const struct stat before = lstatOf("Tolvane.ini");

    const auto run = saveAsNobody();
    ASSERT_TRUE(run.ok()) << run.report;
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(WorkingDir::read(), recordBytes(otherFields));
    EXPECT_EQ(attributeOf("Tolvane.ini", "security.tolvane"), label);
    EXPECT_EQ(lstatOf("Tolvane.ini").st_ino, before.st_ino);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

// ---- A pipe at the name ----

// Puts a pipe in place of the file at the moment the load or the save opens it, as another
// process could between any test of the name and the open.
class PipeAtTheOpen : public FileLayer {
public:
    int open(const std::string& path, int flags, mode_t mode) override {
        if (path == "Tolvane.ini" && !swapped_) {
            swapped_ = true;
            if (::mkfifo("pipe", 0666) != 0 || ::rename("pipe", "Tolvane.ini") != 0) return -1;
        }
        return FileLayer::open(path, flags, mode);
    }

private:
    bool swapped_ = false;
};

// Whatever sits at the name when the file is opened, the program does not wait on it: a pipe is
// no settings file, and the load and the save say so at once. A child runs them, so that a wait
// shows as a hang of the child instead of the test's.
TEST(SettingsFilePipe, APipeAtTheNameHoldsUpNeitherTheLoadNorTheSave) {
    for (const bool swappedIn : {false, true}) {
        SCOPED_TRACE(swappedIn ? "swapped in at the open" : "there from the start");
        WorkingDir dir;
        if (swappedIn)
            WorkingDir::write(recordBytes(someFields));
        else
            ASSERT_EQ(::mkfifo("Tolvane.ini", 0666), 0);
        const auto run = inChild(
            [&] {
                const auto files = [&]() -> std::shared_ptr<FileLayer> {
                    if (swappedIn) return std::make_shared<PipeAtTheOpen>();
                    return nullptr;
                };
                std::string seen = messageOf([&] { SettingsFile("Tolvane.ini", files()).load(); });
                seen += "|" + messageOf([&] {
                            SettingsFile("Tolvane.ini", files()).save(recordOf(otherFields));
                        });
                return seen;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished) << "the load or the save waited on the pipe";
        EXPECT_TRUE(run.ok()) << run.report;
        EXPECT_EQ(run.report, "File access denied|File access denied");
        struct stat info {};
        EXPECT_EQ(::lstat("Tolvane.ini", &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
    }
}

// ---- Temporary files of saves ----

// Stops a save when its new file is written, before it is flushed and renamed, until told to go
// on: a save still running in another instance of the program.
class PausedSave : public FileLayer {
public:
    PausedSave(int ready, int proceed) : ready_(ready), proceed_(proceed) {}
    int open(const std::string& path, int flags, mode_t mode) override {
        const int fd = FileLayer::open(path, flags, mode);
        if ((flags & O_CREAT) != 0) created_ = fd;
        return fd;
    }
    int fsync(int fd) override {
        if (fd == created_) {
            char go = 0;
            if (::write(ready_, "+", 1) != 1 || ::read(proceed_, &go, 1) != 1) return -1;
        }
        return FileLayer::fsync(fd);
    }

private:
    int ready_, proceed_, created_ = -1;
};

// A start removes the temporary files of saves that died, and nothing else: not the file of a
// save still running in another process, not a name of another form, not a link (nor what it
// leads to), a directory, a pipe or another user's file.
TEST(SettingsFileLeftovers, AStartRemovesWhatDeadSavesLeftAndNothingElse) {
    WorkingDir dir;
    WorkingDir::write(recordBytes(someFields));
    for (const char* name : {".Tolvane.ini.k1ll3d00", ".Tolvane.ini.0000zzzz"})
        WorkingDir::write(recordBytes(otherFields), name);
    std::set<std::string> kept = {"Tolvane.ini"};
    for (const char* name :
         {".Tolvane.ini.short", ".Tolvane.ini.ABCDEFGH", ".Tolvane.ini.abcdefgh~",
          "Tolvane.ini.abcdefgh", ".Other.ini.abcdefgh", "outside"}) {
        WorkingDir::write({1, 2, 3}, name);
        kept.insert(name);
    }
    std::filesystem::create_symlink("outside", ".Tolvane.ini.11nk0000");
    std::filesystem::create_directory(".Tolvane.ini.d1r00000");
    ASSERT_EQ(::mkfifo(".Tolvane.ini.p1pe0000", 0600), 0);
    kept.insert({".Tolvane.ini.11nk0000", ".Tolvane.ini.d1r00000", ".Tolvane.ini.p1pe0000"});
    if (::geteuid() == 0) {
        WorkingDir::write({1, 2, 3}, ".Tolvane.ini.n0b0dy00");
        ASSERT_EQ(::chown(".Tolvane.ini.n0b0dy00", nobodyUid(), nobodyGid()), 0);
        kept.insert(".Tolvane.ini.n0b0dy00");
    }

    // A save in another process, stopped with its new file written but not yet renamed.
    int ready[2], proceed[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(proceed), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        ::close(ready[0]);
        ::close(proceed[1]);
        const SettingsFile file("Tolvane.ini", std::make_shared<PausedSave>(ready[1], proceed[0]));
        ::_exit(messageOf([&] { file.save(SettingsRecord::defaults()); }).empty() ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(proceed[0]);
    char signal = 0;
    const bool paused = ::read(ready[0], &signal, 1) == 1;
    std::set<std::string> running;
    for (const std::string& name : dir.entries())
        if (name.starts_with(".Tolvane.ini.") && !kept.contains(name) &&
            name != ".Tolvane.ini.k1ll3d00" && name != ".Tolvane.ini.0000zzzz")
            running.insert(name);

    if (paused) {
        EXPECT_EQ(running.size(), 1u) << "the running save's new file";
        EXPECT_EQ(SettingsFile().load(), recordOf(someFields));
        std::set<std::string> expected = kept;
        expected.insert(running.begin(), running.end());
        EXPECT_EQ(dir.entries(), expected);
        EXPECT_EQ(WorkingDir::read("outside"), (Bytes{1, 2, 3}));
    }
    // The running save goes on to its end.
    EXPECT_EQ(::write(proceed[1], "+", 1), 1);
    ::close(proceed[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(saver, &status, 0);
    ASSERT_TRUE(paused) << "the other save did not get to its new file";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running save failed";
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    EXPECT_EQ(dir.entries(), kept);
}

}  // namespace
