/*
 * Forwards each FileLayer method to the system call of the same name in the global namespace,
 * turning std::string paths into C strings and references into pointers. The result and errno come
 * straight from the call, so a derived test class that overrides one method changes only that call
 * and the settings code cannot tell the two apart. posix() hands every caller the one shared
 * instance of the plain class.
 */
#include "settings/file_layer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>

namespace tolvane::settings {

int FileLayer::openat(int dir, const std::string& path, int flags, mode_t mode) {
    return ::openat(dir, path.c_str(), flags, mode);
}

int FileLayer::fstat(int fd, struct stat& info) { return ::fstat(fd, &info); }

int FileLayer::fstatfs(int fd, struct statfs& info) { return ::fstatfs(fd, &info); }

int FileLayer::fstatat(int dir, const std::string& path, struct stat& info, int flags) {
    return ::fstatat(dir, path.c_str(), &info, flags);
}

int FileLayer::statx(int dir, const std::string& path, int flags, unsigned mask,
                     struct statx& info) {
    return ::statx(dir, path.c_str(), flags, mask, &info);
}

ssize_t FileLayer::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t FileLayer::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

ssize_t FileLayer::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

ssize_t FileLayer::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int FileLayer::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int FileLayer::fsync(int fd) { return ::fsync(fd); }

int FileLayer::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileLayer::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int FileLayer::flock(int fd, int operation) { return ::flock(fd, operation); }

ssize_t FileLayer::flistxattr(int fd, char* names, std::size_t size) {
    return ::flistxattr(fd, names, size);
}

ssize_t FileLayer::fgetxattr(int fd, const std::string& name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name.c_str(), value, size);
}

// Flags 0 lets the call create the attribute or replace an existing value, so copyAttributes need
// not know which case applies.
int FileLayer::fsetxattr(int fd, const std::string& name, const void* value, std::size_t size) {
    return ::fsetxattr(fd, name.c_str(), value, size, 0);
}

int FileLayer::fremovexattr(int fd, const std::string& name) {
    return ::fremovexattr(fd, name.c_str());
}

int FileLayer::close(int fd) { return ::close(fd); }

// With AT_SYMLINK_FOLLOW, from is resolved through a link, which is how NewFile::link names an
// unnamed file from the path Directory::pathOf gives for its descriptor.
int FileLayer::linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
                      int flags) {
    return ::linkat(fromDir, from.c_str(), toDir, to.c_str(), flags);
}

int FileLayer::renameat(int fromDir, const std::string& from, int toDir, const std::string& to) {
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}

int FileLayer::renameat2(int fromDir, const std::string& from, int toDir, const std::string& to,
                         unsigned flags) {
    // The flags pass through unchanged; a file system that cannot honour RENAME_NOREPLACE fails
    // here, and moveWithoutReplacing falls back on a link or a plain rename.
    return ::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags);
}

int FileLayer::unlinkat(int dir, const std::string& path, int flags) {
    return ::unlinkat(dir, path.c_str(), flags);
}

// Only on success does the DIR own fd; on failure the caller still has to close it, as
// removeLeftovers does.
DIR* FileLayer::fdopendir(int fd) { return ::fdopendir(fd); }

dirent* FileLayer::readdir(DIR* dir) { return ::readdir(dir); }

int FileLayer::closedir(DIR* dir) { return ::closedir(dir); }

int FileLayer::getrlimit(int resource, rlimit& limit) {
    // The cast gives glibc's C++ declaration the enum type it wants; callers pass RLIMIT_FSIZE.
    return ::getrlimit(static_cast<__rlimit_resource_t>(resource), &limit);
}

uid_t FileLayer::geteuid() { return ::geteuid(); }

std::shared_ptr<FileLayer> FileLayer::posix() {
    // A function-local static is built once, even under concurrent first calls, and each call
    // returns a copy of the same pointer, so the instance lives until the program exits.
    static const auto layer = std::make_shared<FileLayer>();
    return layer;
}

}  // namespace tolvane::settings
