// The settings file on its own: the record's bytes, the load and the save against a real
// directory, and failures that only an injected system call can produce on demand.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "settings/file_layer.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

namespace {

using namespace tolvane;
using fixtures::Bytes;
using fixtures::recordBytes;
using fixtures::WorkingDir;
using settings::FileLayer;
using settings::SettingsFile;
using settings::SettingsRecord;

const std::vector<std::int32_t> someFields = {1,  120, 3,  4, -1,  700, 21,  0,
                                              45, 6,   -1, 2, 900, 7,   250, 720};

std::string messageOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

SettingsRecord recordOf(const std::vector<std::int32_t>& fields) {
    SettingsRecord record;
    for (std::size_t i = 0; i < fields.size(); ++i) record.fields[i] = fields[i];
    return record;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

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

TEST_F(SettingsFileTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    std::filesystem::create_directory("real");
    WorkingDir::write(recordBytes(someFields), "real/settings.bin");
    std::filesystem::create_symlink("real/settings.bin", "Tolvane.ini");
    EXPECT_EQ(file.load(), recordOf(someFields));

    file.save(SettingsRecord::defaults());
    EXPECT_TRUE(std::filesystem::is_symlink("Tolvane.ini"));
    EXPECT_EQ(WorkingDir::read("real/settings.bin"), fixtures::defaultFileBytes);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"Tolvane.ini", "real"}));

    // A link whose target is missing: the load creates the target.
    std::filesystem::remove("real/settings.bin");
    EXPECT_EQ(file.load(), SettingsRecord::defaults());
    EXPECT_TRUE(std::filesystem::is_symlink("Tolvane.ini"));
    EXPECT_EQ(WorkingDir::read("real/settings.bin"), fixtures::defaultFileBytes);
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
        OpenExisting,
        Create,
        Read,
        Write,
        ShortWrite,
        PartialWrite,
        Fsync,
        Close,
        Rename
    };
    FaultyFiles(Call call, int reason) : call_(call), reason_(reason) {}

    int open(const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_DIRECTORY) == 0 &&
            fails((flags & O_CREAT) != 0 ? Call::Create : Call::OpenExisting))
            return -1;
        const int fd = FileLayer::open(path, flags, mode);
        if ((flags & O_CREAT) != 0) temporaryFd_ = fd;
        return fd;
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        return fails(Call::Read) ? -1 : FileLayer::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (call_ == Call::ShortWrite || call_ == Call::PartialWrite) {
            // The first write stores half; after it a short write stores nothing more, a partial
            // one lets the rest through.
            if (writes_++ == 0) return FileLayer::write(fd, data, size / 2);
            if (call_ == Call::ShortWrite) return 0;
        }
        return fails(Call::Write) ? -1 : FileLayer::write(fd, data, size);
    }
    int fsync(int fd) override {
        return fd == temporaryFd_ && fails(Call::Fsync) ? -1 : FileLayer::fsync(fd);
    }
    int close(int fd) override {
        if (fd == temporaryFd_ && call_ == Call::Close) {
            FileLayer::close(fd);
            errno = reason_;
            return -1;
        }
        return FileLayer::close(fd);
    }
    int rename(const std::string& from, const std::string& to) override {
        return fails(Call::Rename) ? -1 : FileLayer::rename(from, to);
    }

private:
    bool fails(Call call) {
        if (call != call_) return false;
        errno = reason_;
        return true;
    }
    Call call_;
    int reason_;
    int temporaryFd_ = -1;
    int writes_ = 0;
};

struct SaveFault {
    const char* name;
    FaultyFiles::Call call;
    int reason;
    const char* message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SaveFault& fault, std::ostream* out) { *out << fault.name; }

class SaveFaultTest : public ::testing::TestWithParam<SaveFault> {
protected:
    WorkingDir dir;
};

TEST_P(SaveFaultTest, AFailedSaveLeavesTheOldRecordAndNoTemporaryFile) {
    const SaveFault& fault = GetParam();
    WorkingDir::write(recordBytes(someFields));
    SettingsFile file("Tolvane.ini", std::make_shared<FaultyFiles>(fault.call, fault.reason));
    EXPECT_EQ(messageOf([&] { file.save(SettingsRecord::defaults()); }), fault.message);
    EXPECT_EQ(WorkingDir::read(), recordBytes(someFields));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    ::testing::Values(
        SaveFault{"NoSpace", FaultyFiles::Call::Write, ENOSPC, "Disk full"},
        SaveFault{"QuotaExceeded", FaultyFiles::Call::Write, EDQUOT, "Disk full"},
        SaveFault{"ShortWrite", FaultyFiles::Call::ShortWrite, 0, "Disk full"},
        SaveFault{"WriteIoError", FaultyFiles::Call::Write, EIO, "I/O error 5"},
        SaveFault{"FsyncIoError", FaultyFiles::Call::Fsync, EIO, "I/O error 5"},
        SaveFault{"CloseIoError", FaultyFiles::Call::Close, EIO, "I/O error 5"},
        SaveFault{"TooManyFiles", FaultyFiles::Call::Create, EMFILE, "Too many open files"},
        SaveFault{"SystemFileTable", FaultyFiles::Call::Create, ENFILE, "Too many open files"},
        SaveFault{"ReadOnlyFileSystem", FaultyFiles::Call::Create, EROFS, "File access denied"},
        SaveFault{"RenameRefused", FaultyFiles::Call::Rename, EPERM, "File access denied"},
        SaveFault{"RenameOtherError", FaultyFiles::Call::Rename, EBUSY, "I/O error 16"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFileFaults, APartialWriteIsCarriedOnToTheEnd) {
    WorkingDir dir;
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
    for (const Case c : {Case{FaultyFiles::Call::OpenExisting, ENOENT, "File not found"},
                         Case{FaultyFiles::Call::OpenExisting, EMFILE, "Too many open files"},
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

TEST(SettingsFileFaults, CreatingTheDefaultFileFailsLikeASave) {
    WorkingDir dir;
    SettingsFile file("Tolvane.ini",
                      std::make_shared<FaultyFiles>(FaultyFiles::Call::Write, ENOSPC));
    EXPECT_EQ(messageOf([&] { file.load(); }), "Disk full");
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
