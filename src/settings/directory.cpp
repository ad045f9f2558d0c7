/*
 * Splits the settings path into a folder and a name, opens the folder for lookups only, and
 * answers questions about it through the FileLayer. The checks, sync and the destructor leave
 * errno as they found it, so a failure reported earlier keeps its reason. open() must succeed
 * before the calls that use the directory's descriptor.
 */
#include "settings/directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "settings/file_layer.h"

namespace tolvane::settings {

Directory::Directory(FileLayer& files, const std::string& path) : files_(files) {
    const auto slash = path.rfind('/');
    // A bare name lies in the working directory; "/name" keeps "/" as its folder rather than an
    // empty path.
    if (slash == std::string::npos) {
        path_ = ".";
        base_ = path;
    } else {
        path_ = slash == 0 ? "/" : path.substr(0, slash);
        base_ = path.substr(slash + 1);
    }
}

Directory::~Directory() {
    if (fd_ < 0) return;
    const int reason = errno;
    files_.close(fd_);
    errno = reason;
}

bool Directory::open() {
    fd_ = files_.openat(AT_FDCWD, path_, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    return fd_ >= 0;
}

std::string Directory::pathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool Directory::reopensDescriptors() {
    // Asked once and cached: reopens_ becomes 1 or 0 from comparing the device and inode numbers.
    if (reopens_ < 0) {
        // The directory's own descriptor, seen through /proc, must lead to the directory itself.
        struct stat direct{}, through{};
        const int reason = errno;
        reopens_ = files_.fstat(fd_, direct) == 0 &&
                   files_.fstatat(AT_FDCWD, pathOf(fd_), through, 0) == 0 &&
                   direct.st_dev == through.st_dev && direct.st_ino == through.st_ino;
        errno = reason;
    }
    return reopens_ == 1;
}

int Directory::reopen(int fd, int flags) {
    return files_.openat(AT_FDCWD, pathOf(fd), flags | O_CLOEXEC | O_NOCTTY, 0);
}

bool Directory::namesCanBeRemoved() {
    struct statx info{};
    const int reason = errno;
    const bool known = files_.statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS, info) == 0;
    errno = reason;
    // A file system that cannot report attributes is taken to allow renames, so saving is still
    // tried.
    if (!known) return true;
    constexpr auto keepsNames = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (info.stx_attributes & info.stx_attributes_mask & keepsNames) == 0;
}

bool Directory::removed() {
    struct stat info{};
    const int reason = errno;
    const bool gone = files_.fstat(fd_, info) == 0 && info.st_nlink == 0;
    errno = reason;
    return gone;
}

void Directory::sync() {
    // A descriptor for lookups cannot be flushed: the directory is opened for reading through it.
    const int reason = errno;
    const int fd = files_.openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        files_.fsync(fd);
        files_.close(fd);
    }
    errno = reason;
}

}  // namespace tolvane::settings
