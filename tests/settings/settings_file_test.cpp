// The settings file on its own: the record's bytes, the load and the save against a real
// directory, and failures that only an injected system call can produce on demand.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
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
using fixtures::Bytes;
using fixtures::messageOf;
using fixtures::recordBytes;
using fixtures::recordOf;
using fixtures::someFields;
using fixtures::WorkingDir;
using settings::FileLayer;
using settings::SettingsFile;
using settings::SettingsRecord;

struct stat statOf(const std::string& path) {
    struct stat info{};
    ::stat(path.c_str(), &info);
    return info;
}

mode_t modeOf(const std::string& path) { return statOf(path).st_mode & 07777; }

TEST(SettingsRecordBytes, DefaultsAndExtremesEncodeLittleEndian) {
    const auto defaults = SettingsRecord::defaults().encode();
    EXPECT_EQ(Bytes(defaults.begin(), defaults.end()), fixtures::defaultFileBytes);

    const std::vector<std::int32_t> extremes = {
        -1, INT_MIN, INT_MAX, 0, 1, -2, 256, 65536, 16777216, -256, 21, 7, 0, -1, -1, 123456789};
    const SettingsRecord record = recordOf(extremes);
    const auto encoded = record.encode();
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), recordBytes(extremes));
    EXPECT_EQ(SettingsRecord::decode(encoded), record);
}

class SettingsFileTest : public ::testing::Test {
protected:
    WorkingDir dir;
    SettingsFile file;
};

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTheDefaults) {
    const mode_t previous = ::umask(022);
    const SettingsRecord loaded = file.load();
    ::umask(previous);
    EXPECT_EQ(loaded, SettingsRecord::defaults());
    EXPECT_EQ(WorkingDir::read(), fixtures::defaultFileBytes);
    EXPECT_EQ(modeOf("Tolvane.ini"), 0644u);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

TEST_F(SettingsFileTest, SaveWritesTheWholeRecordAndLoadReadsItBack) {
    WorkingDir::write(Bytes(100, 0xAB));  // longer than a record: the save leaves exactly 64
    file.save(recordOf(someFields));
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
    EXPECT_EQ(file.load(), recordOf(someFields));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

TEST_F(SettingsFileTest, OnlyTheFirst64BytesCountAndFewerFailTheLoad) {
    struct Case {
        std::size_t size;
        bool loads;
    };
    for (const Case c :
         {Case{0, false}, Case{10, false}, Case{63, false}, Case{64, true}, Case{65, true}}) {
        SCOPED_TRACE(c.size);
        Bytes bytes = recordBytes(someFields);
        bytes.resize(c.size, 0x7F);
        WorkingDir::write(bytes);
        if (c.loads)
            EXPECT_EQ(file.load(), recordOf(someFields));
        else
            EXPECT_EQ(messageOf([&] { file.load(); }), "Read beyond end of file");
        EXPECT_EQ(WorkingDir::read(), bytes);  // the load never changes an existing file
    }
}

// Run as root too: a file without write permission bits is read-only for the program.
TEST_F(SettingsFileTest, AReadOnlyFileFailsLoadAndSaveAndStaysAsItWas) {
    WorkingDir::write(recordBytes(someFields));
    ::chmod("Tolvane.ini", 0444);
    EXPECT_EQ(messageOf([&] { file.load(); }), "File access denied");
    EXPECT_EQ(messageOf([&] { file.save(SettingsRecord::defaults()); }), "File access denied");
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
    EXPECT_EQ(modeOf("Tolvane.ini"), 0444u);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

TEST_F(SettingsFileTest, ADirectoryOfThatNameIsNoFileAndCannotBeReplaced) {
    std::filesystem::create_directory("Tolvane.ini");
    EXPECT_EQ(messageOf([&] { file.load(); }), "File access denied");
    EXPECT_EQ(messageOf([&] { file.save(SettingsRecord::defaults()); }), "File access denied");
    EXPECT_TRUE(std::filesystem::is_directory("Tolvane.ini"));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

TEST_F(SettingsFileTest, ASaveKeepsTheModeOfTheFileItReplaces) {
    WorkingDir::write(recordBytes(someFields));
    ::chmod("Tolvane.ini", 0600);
    file.save(SettingsRecord::defaults());
    EXPECT_EQ(modeOf("Tolvane.ini"), 0600u);
    EXPECT_EQ(WorkingDir::read(), fixtures::defaultFileBytes);
}

// A symbolic link means what the kernel makes of it: the file it leads to is written where it
// is, and the link stays.
TEST_F(SettingsFileTest, ASymbolicLinkStaysAndTheFileItLeadsToIsWrittenInPlace) {
    std::filesystem::create_directory("real");
    WorkingDir::write(recordBytes(someFields), "real/settings.bin");
    const struct stat before = statOf("real/settings.bin");
    std::filesystem::create_symlink("real/settings.bin", "Tolvane.ini");
    EXPECT_EQ(file.load(), recordOf(someFields));

    file.save(SettingsRecord::defaults());
    EXPECT_TRUE(std::filesystem::is_symlink("Tolvane.ini"));
    EXPECT_EQ(WorkingDir::read("real/settings.bin"), fixtures::defaultFileBytes);
    EXPECT_EQ(statOf("real/settings.bin").st_ino, before.st_ino);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"Tolvane.ini", "real"}));

    // A link to nothing: the load creates the file it leads to.
    std::filesystem::remove("real/settings.bin");
    EXPECT_EQ(file.load(), SettingsRecord::defaults());
    EXPECT_TRUE(std::filesystem::is_symlink("Tolvane.ini"));
    EXPECT_EQ(WorkingDir::read("real/settings.bin"), fixtures::defaultFileBytes);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"Tolvane.ini", "real"}));
}

// A file with a second name is written in place, so that both names go on showing one file with
// the new record: a shorter file gets the whole record, a longer one is cut to it.
TEST_F(SettingsFileTest, AFileWithASecondNameIsWrittenInPlace) {
    for (const std::size_t size : {10, 64, 100}) {
        SCOPED_TRACE(size);
        Bytes before = recordBytes(someFields);
        before.resize(size, 0x7F);
        WorkingDir::write(before);
        std::filesystem::create_hard_link("Tolvane.ini", "second");
        file.save(SettingsRecord::defaults());
        EXPECT_EQ(WorkingDir::read(), fixtures::defaultFileBytes);
        EXPECT_EQ(WorkingDir::read("second"), fixtures::defaultFileBytes);
        EXPECT_EQ(statOf("Tolvane.ini").st_nlink, 2u);
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"Tolvane.ini", "second"}));
        std::filesystem::remove("second");
    }
}

// Under a file-size limit below one record, a write into the file itself would stop inside the
// record; the save fails as the replacing save does and the file keeps what it held.
TEST_F(SettingsFileTest, AFileSizeLimitBelowARecordLeavesAFileWrittenInPlaceAsItWas) {
    WorkingDir::write(recordBytes(someFields));
    std::filesystem::create_hard_link("Tolvane.ini", "second");
    const auto run = fixtures::inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{32, 32};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit");
        return messageOf([&] { file.save(SettingsRecord::defaults()); });
    });
    ASSERT_TRUE(run.ok()) << run.report;
    EXPECT_EQ(run.report, "I/O error 27");
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
}

TEST_F(SettingsFileTest, AVanishedWorkingDirectoryIsAnInvalidFilename) {
    const auto gone = dir.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    EXPECT_EQ(messageOf([&] { file.load(); }), "Invalid filename");
    EXPECT_EQ(messageOf([&] { file.save(SettingsRecord::defaults()); }), "Invalid filename");
}

TEST_F(SettingsFileTest, APathThroughAFileIsAnInvalidFilename) {
    WorkingDir::write({1, 2, 3}, "plain");
    SettingsFile nested("plain/Tolvane.ini");
    EXPECT_EQ(messageOf([&] { nested.load(); }), "Invalid filename");
    EXPECT_EQ(messageOf([&] { nested.save(SettingsRecord::defaults()); }), "Invalid filename");
}

// The real calls, with one of them made to fail the way a full disk, a broken device or a
// crowded process would.
class FaultyFiles : public FileLayer {
public:
    enum class Call {
        OpenExisting,  // the settings file opened for reading and writing
        Create,        // a new file made, with or without a name
        Read,
        Write,
        ShortWrite,
        PartialWrite,
        Truncate,
        Fsync,
        Close,
        Link,
        Rename
    };
    FaultyFiles(Call call, int reason) : call_(call), reason_(reason) {}

    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
        if (creates && fails(Call::Create)) return -1;
        if (!creates && (flags & O_ACCMODE) == O_RDWR && fails(Call::OpenExisting)) return -1;
        return FileLayer::openat(dir, path, flags, mode);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        return fails(Call::Read) ? -1 : FileLayer::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        writtenFd_ = fd;
        if (fails(Call::Write)) return -1;
        const std::size_t n = allowed(size, ::lseek(fd, 0, SEEK_CUR));
        return n == 0 ? 0 : FileLayer::write(fd, data, n);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        writtenFd_ = fd;
        if (fails(Call::Write)) return -1;
        const std::size_t n = allowed(size, offset);
        return n == 0 ? 0 : FileLayer::pwrite(fd, data, n, offset);
    }
    int ftruncate(int fd, off_t size) override {
        return fails(Call::Truncate) ? -1 : FileLayer::ftruncate(fd, size);
    }
    int fsync(int fd) override {
        return fd == writtenFd_ && fails(Call::Fsync) ? -1 : FileLayer::fsync(fd);
    }
    int close(int fd) override {
        if (fd == writtenFd_ && call_ == Call::Close) {
            FileLayer::close(fd);
            errno = reason_;
            return -1;
        }
        return FileLayer::close(fd);
    }
    int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
               int flags) override {
        return fails(Call::Link) ? -1 : FileLayer::linkat(fromDir, from, toDir, to, flags);
    }
    int renameat(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        return fails(Call::Rename) ? -1 : FileLayer::renameat(fromDir, from, toDir, to);
    }

private:
    bool fails(Call call) {
        if (call != call_) return false;
        errno = reason_;
        return true;
    }
    // How much of a write is stored: a short write stores nothing beyond the middle of the record
    // (as under a file-size limit), a partial write stores half the first time and then all.
    std::size_t allowed(std::size_t size, off_t offset) {
        constexpr auto limit = static_cast<off_t>(settings::RecordSize / 2);
        if (call_ == Call::ShortWrite)
            return offset >= limit ? 0 : std::min(size, static_cast<std::size_t>(limit - offset));
        if (call_ == Call::PartialWrite && writes_++ == 0) return size / 2;
        return size;
    }
    Call call_;
    int reason_;
    int writtenFd_ = -1;
    int writes_ = 0;
};

// How the save goes about it: a new file renamed over the old one, or, for a file with a second
// name, the record written into the file itself.
enum class Way { Replace, InPlace };

struct SaveFault {
    const char* name;
    Way way;
    FaultyFiles::Call call;
    int reason;
    const char* message;
    bool keepsOld;  // else the new record was written before the failing step
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }

class SaveFaultTest : public ::testing::TestWithParam<SaveFault> {
protected:
    WorkingDir dir;
};

TEST_P(SaveFaultTest, AFailedSaveIsReportedAndLeavesOneWholeRecordAndNoTemporaryFile) {
    const SaveFault& fault = GetParam();
    if (fault.way == Way::Replace && !fixtures::unnamedFilesHere())
        GTEST_SKIP() << fixtures::noUnnamedFiles;
    WorkingDir::write(recordBytes(someFields));
    std::set<std::string> names{"Tolvane.ini"};
    if (fault.way == Way::InPlace) {
        std::filesystem::create_hard_link("Tolvane.ini", "second");
        names.insert("second");
    }
    SettingsFile file("Tolvane.ini", std::make_shared<FaultyFiles>(fault.call, fault.reason));
    EXPECT_EQ(messageOf([&] { file.save(SettingsRecord::defaults()); }), fault.message);
    EXPECT_EQ(WorkingDir::read(),
              fault.keepsOld ? recordBytes(someFields) : fixtures::defaultFileBytes);
    EXPECT_EQ(dir.entries(), names);
    if (fault.way == Way::InPlace) {
        EXPECT_EQ(WorkingDir::read("second"), WorkingDir::read());
    }
}

using Call = FaultyFiles::Call;

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    ::testing::Values(
        SaveFault{"NoSpace", Way::Replace, Call::Write, ENOSPC, "Disk full", true},
        SaveFault{"QuotaExceeded", Way::Replace, Call::Write, EDQUOT, "Disk full", true},
        SaveFault{"ShortWrite", Way::Replace, Call::ShortWrite, 0, "Disk full", true},
        SaveFault{"WriteIoError", Way::Replace, Call::Write, EIO, "I/O error 5", true},
        SaveFault{"FsyncIoError", Way::Replace, Call::Fsync, EIO, "I/O error 5", true},
        SaveFault{"TooManyFiles", Way::Replace, Call::Create, EMFILE, "Too many open files", true},
        SaveFault{"SystemFileTable", Way::Replace, Call::Create, ENFILE, "Too many open files",
                  true},
        SaveFault{"ReadOnlyFileSystem", Way::Replace, Call::Create, EROFS, "File access denied",
                  true},
        SaveFault{"LinkIoError", Way::Replace, Call::Link, EIO, "I/O error 5", true},
        // The new file had its name by then, which goes again.
        SaveFault{"RenameOtherError", Way::Replace, Call::Rename, EBUSY, "I/O error 16", true},
        // Closed after the rename, which put the new record in place.
        SaveFault{"CloseIoError", Way::Replace, Call::Close, EIO, "I/O error 5", false},
        SaveFault{"InPlaceNoSpace", Way::InPlace, Call::Write, ENOSPC, "Disk full", true},
        SaveFault{"InPlaceWriteIoError", Way::InPlace, Call::Write, EIO, "I/O error 5", true},
        // Half the record stored: its bytes are put back.
        SaveFault{"InPlaceShortWrite", Way::InPlace, Call::ShortWrite, 0, "Disk full", true},
        SaveFault{"InPlacePartialWrite", Way::InPlace, Call::PartialWrite, 0, "Disk full", true},
        SaveFault{"InPlaceFsyncIoError", Way::InPlace, Call::Fsync, EIO, "I/O error 5", false},
        SaveFault{"InPlaceCloseIoError", Way::InPlace, Call::Close, EIO, "I/O error 5", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk (or a quota) without room for the new file a save makes: wherever that shows (the new
// file's creation, its write, its flush, its name), the record goes into the bytes the old file
// already has, which needs no room, and nothing is left beside it.
class NoRoomForANewFile : public FileLayer {
public:
    enum class Step { Create, Write, WriteNothing, Flush, Name, Rename };
    NoRoomForANewFile(Step step, int reason) : step_(step), reason_(reason) {}

    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE && step_ == Step::Create) return refuse();
        return FileLayer::openat(dir, path, flags, mode);
    }
    // The new file is written with write, the old one in place with pwrite.
    ssize_t write(int fd, const void* data, std::size_t size) override {
        newFile_ = fd;
        if (step_ == Step::Write) return refuse();
        if (step_ == Step::WriteNothing) return 0;
        return FileLayer::write(fd, data, size);
    }
    int fsync(int fd) override {
        return fd == newFile_ && step_ == Step::Flush ? refuse() : FileLayer::fsync(fd);
    }
    int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
               int flags) override {
        return step_ == Step::Name ? refuse() : FileLayer::linkat(fromDir, from, toDir, to, flags);
    }
    int renameat(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        return step_ == Step::Rename ? refuse() : FileLayer::renameat(fromDir, from, toDir, to);
    }

private:
    int refuse() const {
        errno = reason_;
        return -1;
    }
    Step step_;
    int reason_;
    int newFile_ = -1;
};

TEST(SettingsFileFaults, WhereTheDiskHasNoRoomForANewFileTheRecordGoesIntoTheOldOne) {
    using Step = NoRoomForANewFile::Step;
    struct Case {
        const char* name;
        Step step;
        int reason;
    };
    const Case cases[] = {{"no inode for the new file", Step::Create, ENOSPC},
                          {"the quota's inodes used up", Step::Create, EDQUOT},
                          {"no block for its record", Step::Write, ENOSPC},
                          {"the quota's blocks used up", Step::Write, EDQUOT},
                          {"its write storing nothing", Step::WriteNothing, 0},
                          {"its flush (delayed allocation)", Step::Flush, ENOSPC},
                          {"no room in the folder for its name", Step::Name, ENOSPC},
                          {"no room for the rename", Step::Rename, ENOSPC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDir dir;
        if (!fixtures::unnamedFilesHere()) GTEST_SKIP() << fixtures::noUnnamedFiles;
        WorkingDir::write(recordBytes(someFields));
        const ino_t before = statOf("Tolvane.ini").st_ino;
        const SettingsFile file("Tolvane.ini",
                                std::make_shared<NoRoomForANewFile>(c.step, c.reason));
        for (const auto& record : {SettingsRecord::defaults(), recordOf(someFields)}) {
            EXPECT_EQ(messageOf([&] { file.save(record); }), "");
            const auto bytes = record.encode();
            EXPECT_EQ(WorkingDir::read(), Bytes(bytes.begin(), bytes.end()));
        }
        EXPECT_EQ(statOf("Tolvane.ini").st_ino, before);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
    }
}

// Where the file cannot be replaced, the record goes into the file itself, and nothing is left
// beside it: a directory that takes no new file, a file system that makes no file without a name,
// no /proc to name one through, a user's file holding the new file's name, a directory that keeps
// every name (append-only) or refuses to link or to rename after all.
class WithoutReplacement : public FileLayer {
public:
    enum class Why {
        NoNewFile,
        NoUnnamedFile,
        NoProc,
        NameTaken,
        LinkRefused,
        RenameRefused,
        AppendOnly
    };
    explicit WithoutReplacement(Why why) : why_(why) {}

    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE && why_ == Why::NoNewFile) return refuse(EACCES);
        if ((flags & O_TMPFILE) == O_TMPFILE && why_ == Why::NoUnnamedFile)
            return refuse(EOPNOTSUPP);
        if (path.starts_with("/proc/") && why_ == Why::NoProc) return refuse(ENOENT);
        return FileLayer::openat(dir, path, flags, mode);
    }
    int fstatat(int dir, const std::string& path, struct stat& info, int flags) override {
        if (path.starts_with("/proc/") && why_ == Why::NoProc) return refuse(ENOENT);
        return FileLayer::fstatat(dir, path, info, flags);
    }
    int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
               int flags) override {
        if (from.starts_with("/proc/") && why_ == Why::NoProc) return refuse(ENOENT);
        if (why_ == Why::NameTaken && to != "Tolvane.ini") return refuse(EEXIST);
        if (why_ == Why::LinkRefused) return refuse(EPERM);
        return FileLayer::linkat(fromDir, from, toDir, to, flags);
    }
    int renameat(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        if (why_ == Why::RenameRefused) return refuse(renames_++ % 2 == 0 ? EPERM : EACCES);
        return FileLayer::renameat(fromDir, from, toDir, to);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        if (failWritesWith != 0) return refuse(failWritesWith);
        return FileLayer::pwrite(fd, data, size, offset);
    }
    int failWritesWith = 0;

    int statx(int dir, const std::string& path, int flags, unsigned mask,
              struct statx& info) override {
        const int result = FileLayer::statx(dir, path, flags, mask, info);
        if (result == 0 && why_ == Why::AppendOnly) {
            info.stx_attributes_mask |= STATX_ATTR_APPEND;
            info.stx_attributes |= STATX_ATTR_APPEND;
        }
        return result;
    }

private:
    static int refuse(int reason) {
        errno = reason;
        return -1;
    }
    Why why_;
    int renames_ = 0;
};

TEST(SettingsFileFaults, WhereTheFileCannotBeReplacedTheRecordGoesIntoItAndNothingIsLeft) {
    using Why = WithoutReplacement::Why;
    const std::pair<const char*, Why> cases[] = {
        {"a directory that takes no new file", Why::NoNewFile},
        {"no file without a name", Why::NoUnnamedFile},
        {"no /proc", Why::NoProc},
        {"the new file's name taken", Why::NameTaken},
        {"the link refused", Why::LinkRefused},
        {"the rename refused", Why::RenameRefused},
        {"an append-only directory", Why::AppendOnly}};
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        WorkingDir dir;
        WorkingDir::write(recordBytes(someFields));
        const ino_t before = statOf("Tolvane.ini").st_ino;
        const SettingsFile file("Tolvane.ini", std::make_shared<WithoutReplacement>(why));
        EXPECT_EQ(file.load(), recordOf(someFields));
        file.save(SettingsRecord::defaults());
        file.save(recordOf(someFields));
        EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
        EXPECT_EQ(statOf("Tolvane.ini").st_ino, before);
        EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
    }
}

// A file system that makes no file without a name (NFS, FUSE), and may also make no second name of
// a file (links), know no rename that refuses to replace, or be seen without /proc. After every
// call it looks at the settings file's name, as another instance of the program could at that
// moment, and keeps what it saw there that was not a whole record.
class WithoutUnnamedFiles : public FileLayer {
public:
    bool noLinks = false;
    bool linksSayNoFile = false;  // as FUSE may, counting names of its own
    bool noRenameWithoutReplacing = false;
    bool noProc = false;
    int failWritesWith = 0;
    // Another instance's first file, made at the name while this one writes its own.
    std::optional<Bytes> madeMeanwhile;
    std::vector<std::string> halfMade;

    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) return refuse(EOPNOTSUPP);
        if (noProc && path.starts_with("/proc/")) return refuse(ENOENT);
        return watched(FileLayer::openat(dir, path, flags, mode));
    }
    int fstatat(int dir, const std::string& path, struct stat& info, int flags) override {
        if (noProc && path.starts_with("/proc/")) return refuse(ENOENT);
        return FileLayer::fstatat(dir, path, info, flags);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (failWritesWith != 0) return refuse(failWritesWith);
        if (madeMeanwhile) WorkingDir::write(*std::exchange(madeMeanwhile, std::nullopt));
        return watched(FileLayer::write(fd, data, size));
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        if (failWritesWith != 0) return refuse(failWritesWith);
        return watched(FileLayer::pwrite(fd, data, size, offset));
    }
    int fsync(int fd) override { return watched(FileLayer::fsync(fd)); }
    int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
               int flags) override {
        if (noProc && from.starts_with("/proc/")) return refuse(ENOENT);
        if (noLinks) return refuse(EPERM);
        if (linksSayNoFile) return refuse(ENOENT);
        return watched(FileLayer::linkat(fromDir, from, toDir, to, flags));
    }
    int renameat2(int fromDir, const std::string& from, int toDir, const std::string& to,
                  unsigned flags) override {
        if (noRenameWithoutReplacing) return refuse(EINVAL);
        return watched(FileLayer::renameat2(fromDir, from, toDir, to, flags));
    }
    int renameat(int fromDir, const std::string& from, int toDir, const std::string& to) override {
        return watched(FileLayer::renameat(fromDir, from, toDir, to));
    }
    int unlinkat(int dir, const std::string& path, int flags) override {
        return watched(FileLayer::unlinkat(dir, path, flags));
    }

private:
    static int refuse(int reason) {
        errno = reason;
        return -1;
    }
    template <typename Result>
    Result watched(Result result) {
        const int reason = errno;
        if (WorkingDir::exists() && WorkingDir::read().size() != settings::RecordSize)
            halfMade.push_back(std::to_string(WorkingDir::read().size()) + " bytes");
        errno = reason;
        return result;
    }
};

// Where no file can be made without a name, a first file is still never seen half-made at its
// name: it is made and written under names of the program's own, and given the settings file's
// name only whole; by a rename that refuses to replace, by a link, or by a rename once the name is
// free, as the file system allows. A file another instance makes meanwhile is read, not replaced.
// Where the record cannot be written, nothing is left.
TEST(SettingsFileFaults, AFirstFileAppearsWholeWhereNoFileCanBeMadeWithoutAName) {
    struct Case {
        const char* name;
        bool noLinks, linksSayNoFile, noRenameWithoutReplacing, noProc;
    };
    const Case cases[] = {{"a rename that refuses to replace", false, false, false, false},
                          {"links only (NFS, FUSE)", false, false, true, false},
                          {"links that find no file, as FUSE may", false, true, true, false},
                          {"neither", true, false, true, false},
                          {"links only, without /proc", false, false, true, true},
                          {"neither, without /proc", true, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layer = [&] {
            auto files = std::make_shared<WithoutUnnamedFiles>();
            files->noLinks = c.noLinks;
            files->linksSayNoFile = c.linksSayNoFile;
            files->noRenameWithoutReplacing = c.noRenameWithoutReplacing;
            files->noProc = c.noProc;
            return files;
        };
        {
            WorkingDir dir;
            const auto files = layer();
            EXPECT_EQ(SettingsFile("Tolvane.ini", files).load(), SettingsRecord::defaults());
            EXPECT_EQ(WorkingDir::read(), fixtures::defaultFileBytes);
            EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
            EXPECT_EQ(files->halfMade, std::vector<std::string>{});
        }
        {
            WorkingDir dir;
            const auto files = layer();
            files->failWritesWith = ENOSPC;
            EXPECT_EQ(messageOf([&] { SettingsFile("Tolvane.ini", files).load(); }), "Disk full");
            EXPECT_EQ(dir.entries(), std::set<std::string>{});
        }
        {
            WorkingDir dir;
            const auto files = layer();
            files->madeMeanwhile = recordBytes(someFields);
            EXPECT_EQ(SettingsFile("Tolvane.ini", files).load(), recordOf(someFields));
            EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
            EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
            EXPECT_EQ(files->halfMade, std::vector<std::string>{});
        }
    }
}

TEST(SettingsFileFaults, APartialWriteIsCarriedOnToTheEnd) {
    WorkingDir dir;
    if (!fixtures::unnamedFilesHere()) GTEST_SKIP() << fixtures::noUnnamedFiles;
    SettingsFile file("Tolvane.ini",
                      std::make_shared<FaultyFiles>(FaultyFiles::Call::PartialWrite, 0));
    file.save(recordOf(someFields));
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
}

TEST(SettingsFileFaults, LoadFailuresNameTheirCause) {
    struct Case {
        FaultyFiles::Call call;
        int reason;
        const char* message;
    };
    for (const Case c : {Case{FaultyFiles::Call::OpenExisting, EMFILE, "Too many open files"},
                         Case{FaultyFiles::Call::OpenExisting, EACCES, "File access denied"},
                         Case{FaultyFiles::Call::Read, EIO, "I/O error 5"}}) {
        SCOPED_TRACE(c.message);
        WorkingDir dir;
        WorkingDir::write(recordBytes(someFields));
        SettingsFile file("Tolvane.ini", std::make_shared<FaultyFiles>(c.call, c.reason));
        EXPECT_EQ(messageOf([&] { file.load(); }), c.message);
        EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
    }
}

// The sweep of what killed saves left makes each of its calls through the layer: whichever one
// fails, the start goes on and the leftover stays; with none failing, it goes.
class SweepStepRefused : public FileLayer {
public:
    enum class Step {
        None,
        List,
        OpenList,
        ReadList,
        LookUp,
        Examine,
        Reopen,
        Lock,
        Recheck,
        Remove,
        Owner
    };
    explicit SweepStepRefused(Step step) : step_(step) {}

    int openat(int dir, const std::string& path, int flags, mode_t mode) override {
        if (path == "." && (flags & O_DIRECTORY) != 0 && (flags & O_PATH) == 0 && fails(Step::List))
            return -1;
        if (isLeftover(path) && (flags & O_PATH) != 0 && fails(Step::LookUp)) return -1;
        if (path.starts_with("/proc/") && (flags & O_ACCMODE) == O_RDONLY && fails(Step::Reopen))
            return -1;
        return FileLayer::openat(dir, path, flags, mode);
    }
    DIR* fdopendir(int fd) override {
        return fails(Step::OpenList) ? nullptr : FileLayer::fdopendir(fd);
    }
    dirent* readdir(DIR* dir) override {
        return fails(Step::ReadList) ? nullptr : FileLayer::readdir(dir);
    }
    int fstat(int fd, struct stat& info) override {
        const int result = FileLayer::fstat(fd, info);
        if (result == 0 && S_ISREG(info.st_mode) && info.st_size == 3 && fails(Step::Examine))
            return -1;
        return result;
    }
    int flock(int fd, int operation) override {
        return fails(Step::Lock) ? -1 : FileLayer::flock(fd, operation);
    }
    int fstatat(int dir, const std::string& path, struct stat& info, int flags) override {
        return isLeftover(path) && fails(Step::Recheck)
                   ? -1
                   : FileLayer::fstatat(dir, path, info, flags);
    }
    int unlinkat(int dir, const std::string& path, int flags) override {
        return fails(Step::Remove) ? -1 : FileLayer::unlinkat(dir, path, flags);
    }
    uid_t geteuid() override { return step_ == Step::Owner ? 12345 : FileLayer::geteuid(); }

private:
    static bool isLeftover(const std::string& path) {
        return path.starts_with(".Tolvane.ini.saving-");
    }
    bool fails(Step step) {
        if (step != step_) return false;
        errno = EIO;
        return true;
    }
    Step step_;
};

TEST(SettingsFileFaults, EachStepOfTheSweepGoesThroughTheLayerAndAFailedOneKeepsTheLeftover) {
    using Step = SweepStepRefused::Step;
    const std::pair<const char*, Step> cases[] = {{"nothing refused", Step::None},
                                                  {"listing", Step::List},
                                                  {"opening the list", Step::OpenList},
                                                  {"reading the list", Step::ReadList},
                                                  {"looking the name up", Step::LookUp},
                                                  {"examining it", Step::Examine},
                                                  {"opening it", Step::Reopen},
                                                  {"locking it", Step::Lock},
                                                  {"looking at the name again", Step::Recheck},
                                                  {"removing it", Step::Remove},
                                                  {"another user", Step::Owner}};
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        WorkingDir dir;
        WorkingDir::write(recordBytes(someFields));
        WorkingDir::write({1, 2, 3}, "new");
        const std::string leftover = ".Tolvane.ini.saving-" + std::to_string(statOf("new").st_ino);
        std::filesystem::rename("new", leftover);
        const SettingsFile file("Tolvane.ini", std::make_shared<SweepStepRefused>(step));
        EXPECT_EQ(file.load(), recordOf(someFields));
        std::set<std::string> expected{"Tolvane.ini"};
        if (step != Step::None) expected.insert(leftover);
        EXPECT_EQ(dir.entries(), expected);
    }
}

TEST(SettingsFileFaults, CreatingTheDefaultFileFailsLikeASaveAndLeavesNothing) {
    struct Case {
        FaultyFiles::Call call;
        int reason;
        const char* message;
    };
    for (const Case c : {Case{FaultyFiles::Call::Create, EACCES, "File access denied"},
                         Case{FaultyFiles::Call::Write, ENOSPC, "Disk full"},
                         Case{FaultyFiles::Call::Fsync, EIO, "I/O error 5"},
                         Case{FaultyFiles::Call::Link, ENOSPC, "Disk full"}}) {
        SCOPED_TRACE(c.message);
        WorkingDir dir;
        if (!fixtures::unnamedFilesHere()) GTEST_SKIP() << fixtures::noUnnamedFiles;
        SettingsFile file("Tolvane.ini", std::make_shared<FaultyFiles>(c.call, c.reason));
        EXPECT_EQ(messageOf([&] { file.load(); }), c.message);
        EXPECT_TRUE(dir.entries().empty());
    }
}

}  // namespace
