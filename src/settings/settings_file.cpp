#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "settings/file_layer.h"
#include "settings/leftovers.h"

namespace tolvane::settings {
namespace {

using Bytes = std::array<std::uint8_t, RecordSize>;

// What the user is told about a failed step, by the system's reason:
//
//   reason                                          message
//   ENOENT (the directory is gone), ENOTDIR         "Invalid filename"
//   EMFILE, ENFILE                                  "Too many open files"
//   EACCES, EPERM, EROFS, EISDIR                    "File access denied"
//   ENOSPC, EDQUOT, a write that stores less        "Disk full"
//   a read that ends before 64 bytes                "Read beyond end of file"
//   anything else                                   "I/O error N", N = errno
//
// A missing file is no failure: the load creates it. Nothing is tested before the file is opened,
// so no file can vanish between a test and the open, and "File not found" has no cause left.
std::string messageFor(int reason) {
    switch (reason) {
        case ENOENT:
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

[[noreturn]] void fail(int reason) { throw Error(messageFor(reason)); }

constexpr std::string_view shortRead = "Read beyond end of file";
constexpr std::string_view shortWrite = "Disk full";

// Whatever sits at the name (a pipe, a device) must not hold the program up: the name is opened
// without waiting, and only the open descriptor then tells what was opened. For the regular file
// that is then read and written the flag changes nothing.
constexpr int openFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// An open file, closed when the operation ends on a failure; close() is the operation's last step
// and reports its failure.
class Descriptor {
public:
    Descriptor(FileLayer& files, int fd) : files_(files), fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ < 0) return;
        const int reason = errno;
        files_.close(fd_);
        errno = reason;
    }
    int get() const { return fd_; }
    void close() {
        if (files_.close(std::exchange(fd_, -1)) != 0) fail(errno);
    }

private:
    FileLayer& files_;
    int fd_;
};

void requireRecordFile(const struct stat& info) {
    // Anything but a plain file (a pipe, a device) is not ours to read or write.
    if (!S_ISREG(info.st_mode)) fail(EACCES);
    // A file without any write permission bit counts as read-only even for a user whom the system
    // would let write it (root), so that a save never overwrites a file the user protected.
    if ((info.st_mode & 0222) == 0) fail(EACCES);
}

void readAll(FileLayer& files, int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = files.read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) throw Error(std::string(shortRead));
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
        if (n == 0) throw Error(std::string(shortWrite));
        done += static_cast<std::size_t>(n);
    }
}

// ---- The file's identity: owner, group, mode, extended attributes ----

using Attributes = std::map<std::string, std::string>;

// A list or a value of an attribute can change between asking its size and reading it; a few
// attempts are enough for anything but a file that is being changed all the time.
constexpr int attributeAttempts = 4;

std::optional<std::string> attributeOf(FileLayer& files, int fd, const std::string& name) {
    for (int attempt = 0; attempt < attributeAttempts; ++attempt) {
        const ssize_t size = files.fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = files.fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    return std::nullopt;
}

// Every extended attribute of the open file, the access list (system.posix_acl_access) among
// them; nothing when they cannot all be read. A file system without attributes gives none.
std::optional<Attributes> attributesOf(FileLayer& files, int fd) {
    std::vector<char> names;
    for (int attempt = 0;; ++attempt) {
        if (attempt == attributeAttempts) return std::nullopt;
        const ssize_t size = files.flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
        if (size == 0) return Attributes{};
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = files.flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    Attributes attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at, ::strnlen(names.data() + at, names.size() - at));
        at += name.size() + 1;
        if (name.empty()) continue;
        const auto value = attributeOf(files, fd, name);
        if (!value) {
            if (errno == ENODATA) continue;  // removed since the list was read
            return std::nullopt;
        }
        attributes.emplace(name, *value);
    }
    return attributes;
}

// Gives the file open as to every attribute wanted, and takes away any other.
bool copyAttributes(FileLayer& files, const Attributes& wanted, int to) {
    const auto present = attributesOf(files, to);
    if (!present) return false;
    for (const auto& [name, value] : wanted) {
        const auto it = present->find(name);
        if (it != present->end() && it->second == value) continue;
        if (files.fsetxattr(to, name, value.data(), value.size()) != 0) return false;
    }
    for (const auto& [name, value] : *present)
        if (!wanted.contains(name) && files.fremovexattr(to, name) != 0) return false;
    return true;
}

// Gives the new file the old one's owner, group, mode and extended attributes, then checks that
// the kernel kept them all. False where it refused any: a user other than root cannot give a file
// away or set attributes of the trusted or security kind, and the kernel silently drops a
// set-group-ID bit for a group the user is not in.
bool takeOverIdentity(FileLayer& files, int from, const struct stat& original, int to) {
    const auto wanted = attributesOf(files, from);
    struct stat made {};
    if (!wanted || files.fstat(to, made) != 0) return false;
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        files.fchown(to, original.st_uid, original.st_gid) != 0)
        return false;
    // The mode comes last: a change of owner clears the set-ID bits, and an access list rewrites
    // the group bits.
    if (!copyAttributes(files, *wanted, to) || files.fchmod(to, original.st_mode & 07777) != 0)
        return false;
    const auto got = attributesOf(files, to);
    return files.fstat(to, made) == 0 && made.st_uid == original.st_uid &&
           made.st_gid == original.st_gid && (made.st_mode & 07777) == (original.st_mode & 07777) &&
           got == wanted;
}

// ---- Writing the record ----

// A new file beside the settings file, under a temporary name (see leftovers.h), that becomes the
// settings file by a rename. Until then it is removed again whatever happens.
class TemporaryFile {
public:
    explicit TemporaryFile(FileLayer& files) : files_(files) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ < 0) return;
        const int reason = errno;
        if (!committed_) files_.unlink(path_);
        files_.close(fd_);
        errno = reason;
    }

    // Makes the file, with mode less the umask, and takes the lock that marks it as a running
    // save's own. False, with the reason in errno, where the directory takes no new file.
    bool create(const std::string& target, mode_t mode) {
        constexpr int attempts = 16;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            path_ = temporaryNameFor(target);
            fd_ = files_.open(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              mode);
            if (fd_ < 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (lockedWhileNamed()) return true;
            files_.close(std::exchange(fd_, -1));
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return fd_; }

    void write(const Bytes& bytes) {
        writeAll(files_, fd_, bytes.data(), bytes.size());
        if (files_.fsync(fd_) != 0) fail(errno);
    }

    // Gives the file the target's name. Without replace, returns false where anything holds that
    // name, a symbolic link included.
    bool commit(const std::string& target, bool replace) {
        if (replace) {
            if (files_.rename(path_, target) != 0) fail(errno);
        } else if (files_.renameNoReplace(path_, target) != 0) {
            if (errno == EEXIST) return false;
            // A file system that cannot refuse to replace: a moment ago nothing had the name.
            if (errno != EINVAL && errno != ENOSYS) fail(errno);
            if (files_.rename(path_, target) != 0) fail(errno);
        }
        committed_ = true;
        return true;
    }

    // After the commit: lets go of the file and its lock. The record is in place by then; a
    // failure to close is still reported, as for every file the save closes.
    void finish() {
        if (files_.close(std::exchange(fd_, -1)) != 0) fail(errno);
    }

private:
    // Until the lock is held, another start may take the new file for a leftover and remove it;
    // once it is held and the file still has its name, the file is this save's.
    bool lockedWhileNamed() {
        if (files_.flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // Held by a start that is removing it as a leftover.
            if (errno == EWOULDBLOCK) return false;
            // A file system without locks: the save goes on unlocked. As no start can lock a file
            // there either, none removes it.
            return true;
        }
        struct stat info {};
        return files_.fstat(fd_, info) != 0 || info.st_nlink > 0;
    }

    FileLayer& files_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Makes a rename durable. The new record is in place already, so a failure here is not the
// save's failure and is not reported.
void syncDirectory(FileLayer& files, const std::string& directory) {
    const int fd = files.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    files.fsync(fd);
    files.close(fd);
}

// Whether path names the open file itself: neither a symbolic link to it nor, by now, another
// file.
bool namesTheFile(FileLayer& files, const std::string& path, const struct stat& opened) {
    struct stat named {};
    return files.lstat(path, named) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// A first file: written whole under a temporary name and only then given its own, so that a save
// killed on the way leaves no file rather than a short one. False where something took the name
// meanwhile: a symbolic link to nothing holds it.
bool createNew(FileLayer& files, const std::string& path, const Bytes& bytes) {
    TemporaryFile temporary(files);
    // 0666 less the umask, like any new file.
    if (!temporary.create(path, 0666)) fail(errno);
    temporary.write(bytes);
    if (!temporary.commit(path, false)) return false;
    syncDirectory(files, directoryOf(path));
    temporary.finish();
    return true;
}

// The way that survives a crash at any moment: the record goes to a new file beside the old one,
// which takes over the old one's identity, is flushed, and is then renamed over it. Where the new
// file cannot be the old one's equal (a second name, an owner or attribute the process cannot
// give, a name that is a symbolic link, a directory that takes no new file) nothing is changed
// and the answer is false.
bool replaceWhole(FileLayer& files, const std::string& path, int fd, const struct stat& info,
                  const Bytes& bytes) {
    if (info.st_nlink != 1 || !namesTheFile(files, path, info)) return false;
    TemporaryFile temporary(files);
    // Private until it has the old file's identity.
    if (!temporary.create(path, 0600)) {
        if (errno == EACCES || errno == EPERM) return false;
        fail(errno);
    }
    if (!takeOverIdentity(files, fd, info, temporary.fd())) return false;
    temporary.write(bytes);
    temporary.commit(path, true);
    syncDirectory(files, directoryOf(path));
    temporary.finish();
    return true;
}

// The record written into the open file itself. The one write of the whole record at offset 0 is
// the only step that changes the record, so a process killed at any moment leaves the old
// content or the new record: a longer file keeps its tail until the truncation, and a load reads
// only the first 64 bytes; a shorter file holds no record before the write and the whole new one
// after it.
void writeInPlace(FileLayer& files, Descriptor& file, const struct stat& info, const Bytes& bytes) {
    const int fd = file.get();
    // A file-size limit below one record would cut the write off inside the record.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < RecordSize)
        fail(EFBIG);

    Bytes old{};
    ssize_t had = 0;
    do had = files.pread(fd, old.data(), old.size(), 0);
    while (had < 0 && errno == EINTR);
    if (had < 0) fail(errno);

    ssize_t written = 0;
    do written = files.pwrite(fd, bytes.data(), bytes.size(), 0);
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes.size())) {
        const int reason = written < 0 ? errno : 0;
        // A write cut short changed only the bytes it stored: they are put back at once.
        if (written > 0) {
            files.pwrite(fd, old.data(), static_cast<std::size_t>(std::min(written, had)), 0);
            if (written > had) files.ftruncate(fd, had);
        }
        if (reason != 0) fail(reason);
        throw Error(std::string(shortWrite));
    }
    if (info.st_size > static_cast<off_t>(RecordSize) &&
        files.ftruncate(fd, static_cast<off_t>(RecordSize)) != 0)
        fail(errno);
    if (files.fsync(fd) != 0) fail(errno);
    file.close();
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::shared_ptr<FileLayer> files)
    : path_(std::move(path)), files_(files ? std::move(files) : FileLayer::posix()) {}

SettingsRecord SettingsFile::load() const {
    removeLeftovers(path_);
    FileLayer& files = *files_;
    // Opened for reading and writing, as a read-only file must fail the load as it fails a save.
    const int fd = files.open(path_, openFlags, 0);
    if (fd < 0) {
        // No file, or a directory of that name, which is no file: the file is created with the
        // defaults (which fails where the directory is).
        if (errno == ENOENT || errno == EISDIR) return createWithDefaults();
        fail(errno);
    }
    Descriptor file(files, fd);
    struct stat info {};
    if (files.fstat(fd, info) != 0) fail(errno);
    requireRecordFile(info);
    Bytes bytes{};
    readAll(files, fd, bytes.data(), bytes.size());
    file.close();
    return SettingsRecord::decode(bytes);
}

SettingsRecord SettingsFile::createWithDefaults() const {
    const SettingsRecord defaults = SettingsRecord::defaults();
    save(defaults);
    return defaults;
}

void SettingsFile::save(const SettingsRecord& record) const {
    FileLayer& files = *files_;
    const Bytes bytes = record.encode();
    // The name means what the kernel makes of it: a symbolic link is followed where the kernel
    // follows it, and where it refuses (a link another user planted in a shared sticky directory,
    // with protected symlinks) the save fails as the open did.
    int fd = files.open(path_, openFlags, 0);
    if (fd < 0) {
        if (errno != ENOENT) fail(errno);
        if (createNew(files, path_, bytes)) return;
        // A symbolic link to nothing holds the name: the file it leads to is created as the
        // kernel creates it through the link, and written in place.
        fd = files.open(path_, openFlags | O_CREAT, 0666);
        if (fd < 0) fail(errno);
    }
    Descriptor file(files, fd);
    struct stat info {};
    if (files.fstat(fd, info) != 0) fail(errno);
    requireRecordFile(info);
    if (!replaceWhole(files, path_, fd, info, bytes)) writeInPlace(files, file, info, bytes);
}

}  // namespace tolvane::settings
