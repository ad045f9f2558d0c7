// The settings file as a hostile user and a careful administrator meet it: a link planted in a
// shared directory, another user's file, an access list and extended attributes, a pipe at the
// name, and the temporary files of saves that died or are still running. Each case is built for
// real on the file system; what changes the process's ids runs in a child.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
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
    struct stat info{};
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
    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        // Not the links of /proc/self/fd, through which an open descriptor is opened again.
        struct stat info{};
        if (!path.starts_with("/proc/") &&
            ::fstatat(dir, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode)) {
            errno = EACCES;
            return -1;
        }
        return FileLayer::openat(dir, path, flags, mode);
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

// ---- Folders that keep every name ----

// Sets an inode flag of a directory (as chattr does) while it lives.
class DirectoryFlag {
public:
    DirectoryFlag(const std::string& directory, int flag) : flag_(flag) {
        fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            why_ = std::string("the directory's flags cannot be read: ") + std::strerror(errno);
            return;
        }
        flags |= flag_;
        if (::ioctl(fd_, FS_IOC_SETFLAGS, &flags) != 0)
            why_ = std::string("the directory's flags cannot be set: ") + std::strerror(errno);
    }
    DirectoryFlag(const DirectoryFlag&) = delete;
    DirectoryFlag& operator=(const DirectoryFlag&) = delete;
    ~DirectoryFlag() {
        int flags = 0;
        if (why_.empty() && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~flag_;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // Why the flag could not be set, or "".
    const std::string& unavailable() const { return why_; }

private:
    int flag_;
    int fd_ = -1;
    std::string why_;
};

// In an append-only directory a name can be made but neither renamed nor removed; in an immutable
// one nothing can be made either. A save there writes the record into the file itself and leaves
// nothing behind; a first file is made whole and given its name in one step where the directory
// takes one.
TEST(SettingsFileFolders, AFolderThatKeepsEveryNameGetsTheRecordInPlaceAndNothingElse) {
    struct Case {
        const char* name;
        int flag;
        bool fileBefore;
        const char* message;  // of the load and each save
    };
    const Case cases[] = {
        {"append-only, a file there", FS_APPEND_FL, true, ""},
        {"append-only, a first start", FS_APPEND_FL, false, ""},
        {"immutable, a file there", FS_IMMUTABLE_FL, true, ""},
        {"immutable, a first start", FS_IMMUTABLE_FL, false, "File access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDir dir;
        ASSERT_EQ(::mkdir("kept", 0755), 0);
        if (c.fileBefore) WorkingDir::write(recordBytes(someFields), "kept/Tolvane.ini");
        const ino_t before = lstatOf("kept/Tolvane.ini").st_ino;
        const DirectoryFlag flag("kept", c.flag);
        if (!flag.unavailable().empty()) GTEST_SKIP() << flag.unavailable();

        const SettingsFile file("kept/Tolvane.ini");
        std::string seen = messageOf([&] {
            const SettingsRecord expected =
                c.fileBefore ? recordOf(someFields) : SettingsRecord::defaults();
            if (file.load() != expected) throw Error("loaded another record");
        });
        EXPECT_EQ(seen, c.message);
        for (const auto& fields : {otherFields, someFields}) {
            EXPECT_EQ(messageOf([&] { file.save(recordOf(fields)); }), c.message);
            if (*c.message == '\0') {
                EXPECT_EQ(WorkingDir::read("kept/Tolvane.ini"), recordBytes(fields));
            }
        }
        if (c.fileBefore) {
            EXPECT_EQ(lstatOf("kept/Tolvane.ini").st_ino, before);
        }
        const std::set<std::string> entries =
            *c.message == '\0' ? std::set<std::string>{"Tolvane.ini"} : std::set<std::string>{};
        EXPECT_EQ(entriesOf("kept"), entries);
    }
}

// ---- Temporary files of saves ----

ino_t inodeOf(const std::string& name) { return lstatOf(name).st_ino; }

// The name a save gives its new file of that inode number.
std::string savingName(ino_t inode) { return ".Tolvane.ini.saving-" + std::to_string(inode); }

// Gives what is at name the name a save would give it, and returns that name.
std::string renameToItsSavingName(const std::string& name) {
    const std::string saving = savingName(inodeOf(name));
    if (::rename(name.c_str(), saving.c_str()) != 0) ADD_FAILURE() << "rename " << name;
    return saving;
}

// What a save killed between the naming of its new file and the rename leaves: the new record
// under the name that carries the file's own inode number, unlocked.
std::string leftOverByADeadSave() {
    WorkingDir::write(recordBytes(otherFields), "new");
    return renameToItsSavingName("new");
}

// Stops a save when its new file has its name, before it is renamed over the settings file,
// until told to go on: a save still running in another instance of the program.
class PausedSave : public FileLayer {
public:
    PausedSave(int ready, int proceed) : ready_(ready), proceed_(proceed) {}
    int renameat(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        char go = 0;
        if (::write(ready_, "+", 1) != 1 || ::read(proceed_, &go, 1) != 1) return -1;
        return FileLayer::renameat(fromDir, from, toDir, to);
    }

private:
    int ready_, proceed_;
};

// A start removes the names dead saves left, and nothing else: not the name of a save still
// running in another process, not a name that does not carry its file's own inode number (a
// user's copy, a renamed leftover, a number written otherwise), not a file with a second name
// other than the settings file's, not a creating name of a file that holds something, not a link
// (nor what it leads to), a directory, a pipe or another user's file.
TEST(SettingsFileLeftovers, AStartRemovesWhatDeadSavesLeftAndNothingElse) {
    WorkingDir dir;
    WorkingDir::write(recordBytes(someFields));
    leftOverByADeadSave();
    leftOverByADeadSave();
    std::set<std::string> kept = {"Tolvane.ini"};
    const auto keep = [&](const std::string& name) { kept.insert(name); };

    // A copy of a leftover under the leftover's name: a new file with another number. The
    // leftover keeps a name elsewhere, or its number could be given to another file of the test.
    const std::string copied = leftOverByADeadSave();
    std::filesystem::create_directory("held");
    keep("held");
    std::filesystem::create_hard_link(copied, "held/leftover");
    std::filesystem::copy_file(copied, "copy");
    std::filesystem::rename("copy", copied);
    keep(copied);
    // A leftover renamed: its number is no longer that of the name.
    const std::string renamed = leftOverByADeadSave();
    keep(savingName(inodeOf(renamed) + 1));
    std::filesystem::rename(renamed, savingName(inodeOf(renamed) + 1));
    // The number with a leading zero, and one of another file.
    WorkingDir::write({1, 2, 3}, "zero");
    keep(".Tolvane.ini.saving-0" + std::to_string(inodeOf("zero")));
    std::filesystem::rename("zero", ".Tolvane.ini.saving-0" + std::to_string(inodeOf("zero")));
    WorkingDir::write({1, 2, 3}, ".Tolvane.ini.saving-1");
    keep(".Tolvane.ini.saving-1");
    // A leftover the user gave a second name to keep it.
    const std::string linked = leftOverByADeadSave();
    std::filesystem::create_hard_link(linked, "kept-record");
    keep(linked);
    keep("kept-record");
    // Another settings file's name.
    WorkingDir::write({1, 2, 3}, "other");
    const std::string otherName = ".Other.ini.saving-" + std::to_string(inodeOf("other"));
    std::filesystem::rename("other", otherName);
    keep(otherName);
    // What a first save killed where no file can be made without a name leaves: its empty file
    // under a creating name, and its saving name as a second name of the settings file.
    WorkingDir::write({}, ".Tolvane.ini.creating-1");
    WorkingDir::write({}, ".Tolvane.ini.creating-27");
    std::filesystem::create_hard_link("Tolvane.ini", savingName(inodeOf("Tolvane.ini")));
    // Under a creating name, a file that holds something is no first save's, nor is an empty one
    // whose number is written otherwise, nor a link or a directory.
    WorkingDir::write({1, 2, 3}, ".Tolvane.ini.creating-2");
    keep(".Tolvane.ini.creating-2");
    WorkingDir::write({}, ".Tolvane.ini.creating-03");
    keep(".Tolvane.ini.creating-03");
    WorkingDir::write({}, "empty");
    keep("empty");
    std::filesystem::create_symlink("empty", ".Tolvane.ini.creating-4");
    keep(".Tolvane.ini.creating-4");
    std::filesystem::create_directory(".Tolvane.ini.creating-5");
    keep(".Tolvane.ini.creating-5");
    // A link, a directory and a pipe, each named with its own inode number.
    WorkingDir::write({1, 2, 3}, "outside");
    keep("outside");
    std::filesystem::create_symlink("outside", "link");
    keep(renameToItsSavingName("link"));
    std::filesystem::create_directory("directory");
    keep(renameToItsSavingName("directory"));
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    keep(renameToItsSavingName("pipe"));
    if (::geteuid() == 0) {
        WorkingDir::write({1, 2, 3}, "theirs");
        ASSERT_EQ(::chown("theirs", nobodyUid(), nobodyGid()), 0);
        keep(renameToItsSavingName("theirs"));
        WorkingDir::write({}, ".Tolvane.ini.creating-6");
        ASSERT_EQ(::chown(".Tolvane.ini.creating-6", nobodyUid(), nobodyGid()), 0);
        keep(".Tolvane.ini.creating-6");
    }

    EXPECT_EQ(SettingsFile().load(), recordOf(someFields));
    EXPECT_EQ(dir.entries(), kept);
    if (!fixtures::unnamedFilesHere())
        GTEST_SKIP() << fixtures::noUnnamedFiles << "; no save ran beside the start";
    // Dead saves' names again, beside a save in another process, stopped with its new file named
    // but not yet renamed.
    leftOverByADeadSave();
    leftOverByADeadSave();
    int ready[2], proceed[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(proceed), 0);
    const std::set<std::string> before = dir.entries();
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
        if (!before.contains(name)) running.insert(name);

    if (paused) {
        EXPECT_EQ(running.size(), 1u) << "the running save's new file";
        EXPECT_EQ(SettingsFile().load(), recordOf(someFields));
        std::set<std::string> expected = kept;
        expected.insert(running.begin(), running.end());
        EXPECT_EQ(dir.entries(), expected);
        EXPECT_EQ(WorkingDir::read("outside"), (Bytes{1, 2, 3}));
    }
    // The running save goes on to its end (one that never paused has ended already).
    if (paused) {
        EXPECT_EQ(::write(proceed[1], "+", 1), 1);
    }
    ::close(proceed[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(saver, &status, 0);
    ASSERT_TRUE(paused) << "the other save did not get to name its new file";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running save failed";
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    EXPECT_EQ(dir.entries(), kept);
}

// A user's files whose names look like temporary files (a dated copy, a name an older build drew
// at random, the saving form with a number that is not the file's own) are the user's: no start
// and no save ever touches them.
TEST(SettingsFileLeftovers, UsersFilesWithTemporaryLookingNamesSurviveEveryStart) {
    WorkingDir dir;
    WorkingDir::write(recordBytes(someFields));
    std::vector<std::string> names = {".Tolvane.ini.20261213", ".Tolvane.ini.k1ll3d00",
                                      ".Tolvane.ini.saving-20261213", ".Tolvane.ini.saving-1",
                                      ".Tolvane.ini.creating-1"};
    // A copy of the settings file named with the settings file's own number.
    names.push_back(savingName(inodeOf("Tolvane.ini")));
    std::map<std::string, std::pair<Bytes, ino_t>> before;
    for (const std::string& name : names) {
        std::filesystem::copy_file("Tolvane.ini", name);
        before[name] = {WorkingDir::read(name), inodeOf(name)};
    }
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        const SettingsFile file;
        file.load();
        file.save(recordOf(otherFields));
        file.save(recordOf(someFields));
        for (const auto& [name, seen] : before) {
            EXPECT_EQ(WorkingDir::read(name), seen.first) << name;
            EXPECT_EQ(inodeOf(name), seen.second) << name;
        }
    }
    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("Tolvane.ini");
    EXPECT_EQ(dir.entries(), expected);
}

}  // namespace
