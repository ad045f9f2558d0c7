#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/error.h"
#include "settings/file_layer.h"

namespace tolvane::settings {
namespace {

// What the user is told about a failed step, by the system's reason:
//
//   reason                                   step                       message
//   ENOENT                                   opening the existing file  "File not found"
//   ENOENT (the directory is gone), ENOTDIR  any other step             "Invalid filename"
//   EMFILE, ENFILE                           any                        "Too many open files"
//   EACCES, EPERM, EROFS, EISDIR             any                        "File access denied"
//   ENOSPC, EDQUOT, a write that stores      any                        "Disk full"
//     nothing
//   a read that ends before 64 bytes         reading                    "Read beyond end of file"
//   anything else                            any                        "I/O error N", N = errno
enum class Step { OpenExisting, Other };

std::string messageFor(int reason, Step step) {
    switch (reason) {
        case ENOENT:
            return step == Step::OpenExisting ? "File not found" : "Invalid filename";
        case ENOTDIR:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return "File access denied";
        case ENOSPC:
        case EDQUOT:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(reason);
    }
}

[[noreturn]] void fail(int reason, Step step = Step::Other) {
    throw Error(messageFor(reason, step));
}

constexpr std::string_view shortRead = "Read beyond end of file";
constexpr std::string_view shortWrite = "Disk full";
constexpr int maxLinkHops = 40;

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is kept as it is: the file it leads to is the one replaced.
std::string followLinks(FileLayer& files, const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        std::string target;
        if (files.readlink(current, target) != 0) {
            if (errno == EINVAL || errno == ENOENT) return current;
            fail(errno);
        }
        if (target.empty() || target.front() == '/' || current.find('/') == std::string::npos)
            current = target;
        else
            current = directoryOf(current) + "/" + target;
    }
    fail(ELOOP);
}

// A file without any write permission bit counts as read-only even for a user whom the system
// would let write it (root), so that a save never silently replaces a file the user protected.
void requireWritable(FileLayer& files, const std::string& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    // Anything but a plain file (a device, a pipe) is not ours to read or replace.
    if (!S_ISREG(info.st_mode)) fail(EACCES);
    if ((info.st_mode & 0222) == 0) fail(EACCES);
    if (files.access(path, W_OK) != 0) fail(errno);
}

void readAll(FileLayer& files, int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = files.read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) throw Error(shortRead);
        done += static_cast<std::size_t>(n);
    }
}

void writeAll(FileLayer& files, int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = files.write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) throw Error(shortWrite);
        done += static_cast<std::size_t>(n);
    }
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           static_cast<std::uint64_t>(::getpid())};
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<std::size_t> pick(0, digits.size() - 1);
    std::string suffix(8, '0');
    for (char& c : suffix) c = digits[pick(generator)];
    return suffix;
}

// The new content is written to a file of its own beside the old one and only then renamed over
// it, so that at any moment the settings file is either the old complete record or the new one.
// Until it is committed, the temporary file is removed again whatever happens.
class TemporaryFile {
public:
    TemporaryFile(FileLayer& files, const std::string& target) : files_(files) {
        const std::string base = target.substr(target.rfind('/') + 1);
        const std::string prefix = target.substr(0, target.size() - base.size()) + "." + base + ".";
        constexpr int attempts = 16;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            path_ = prefix + randomSuffix();
            // 0666 less the umask, like any new file; a replaced file's mode is carried over.
            fd_ = files_.open(path_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ >= 0) break;
            if (errno != EEXIST) fail(errno);
        }
        if (fd_ < 0) fail(EEXIST);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    ~TemporaryFile() {
        const int reason = errno;
        if (fd_ >= 0) files_.close(fd_);
        if (!committed_) files_.unlink(path_);
        errno = reason;
    }

    void write(const std::array<std::uint8_t, RecordSize>& bytes, std::optional<mode_t> mode) {
        if (mode && files_.fchmod(fd_, *mode) != 0) fail(errno);
        writeAll(files_, fd_, bytes.data(), bytes.size());
        if (files_.fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;  // closed whether or not close reports an error
        if (files_.close(fd) != 0) fail(errno);
    }

    void replace(const std::string& target) {
        if (files_.rename(path_, target) != 0) fail(errno);
        committed_ = true;
    }

private:
    FileLayer& files_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Makes the rename itself durable. The new record is in place already, so a failure here is not
// the save's failure and is not reported.
void syncDirectory(FileLayer& files, const std::string& directory) {
    const int fd = files.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    files.fsync(fd);
    files.close(fd);
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::shared_ptr<FileLayer> files)
    : path_(std::move(path)), files_(files ? std::move(files) : FileLayer::posix()) {}

SettingsRecord SettingsFile::load() const {
    FileLayer& files = *files_;
    struct stat info {};
    if (files.stat(path_, info) != 0) {
        if (errno != ENOENT) fail(errno);
        return createWithDefaults();
    }
    // A directory of that name is not the file; creating the file in its place then fails.
    if (S_ISDIR(info.st_mode)) return createWithDefaults();
    requireWritable(files, path_, info);

    // Opened for reading and writing, as a read-only file must fail the load as it fails a save.
    const int fd = files.open(path_, O_RDWR | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) fail(errno, Step::OpenExisting);
    std::array<std::uint8_t, RecordSize> bytes{};
    try {
        readAll(files, fd, bytes.data(), bytes.size());
    } catch (...) {
        files.close(fd);
        throw;
    }
    if (files.close(fd) != 0) fail(errno);
    return SettingsRecord::decode(bytes);
}

SettingsRecord SettingsFile::createWithDefaults() const {
    const SettingsRecord defaults = SettingsRecord::defaults();
    save(defaults);
    return defaults;
}

void SettingsFile::save(const SettingsRecord& record) const {
    FileLayer& files = *files_;
    const std::string target = followLinks(files, path_);

    std::optional<mode_t> keptMode;
    struct stat info {};
    if (files.stat(target, info) == 0) {
        requireWritable(files, target, info);
        keptMode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        fail(errno);
    }

    TemporaryFile temporary(files, target);
    temporary.write(record.encode(), keptMode);
    temporary.replace(target);
    syncDirectory(files, directoryOf(target));
}

}  // namespace tolvane::settings
