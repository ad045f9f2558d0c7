#pragma once

// Every system call the settings file makes, behind one seam: the load, the save and the sweep of
// what killed saves left. The default is the real call; tests derive from this class and override
// a call to make it fail in a chosen way (a full disk, a short write, an I/O error) that a real
// file system would not produce on demand. Nothing else in src/settings calls the system, which
// tests/settings/seam_check.sh checks on the compiled objects.
//
// Each call returns what its POSIX namesake returns and leaves the reason of a failure in errno.
// A directory descriptor of AT_FDCWD stands for the working directory.

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tolvane::settings {

class FileLayer {
public:
    FileLayer() = default;
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;
    virtual ~FileLayer() = default;

    virtual int openat(int dir, const std::string& path, int flags, mode_t mode);
    virtual int fstat(int fd, struct stat& info);
    virtual int fstatat(int dir, const std::string& path, struct stat& info, int flags);
    // The file system a descriptor (O_PATH included) is on.
    virtual int fstatfs(int fd, struct statfs& info);
    // For the attributes the kernel keeps beside the mode (append-only, immutable).
    virtual int statx(int dir, const std::string& path, int flags, unsigned mask,
                      struct statx& info);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
    virtual int ftruncate(int fd, off_t size);
    virtual int fsync(int fd);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int flock(int fd, int operation);
    // Extended attributes, the access list (system.posix_acl_access) among them.
    virtual ssize_t flistxattr(int fd, char* names, std::size_t size);
    virtual ssize_t fgetxattr(int fd, const std::string& name, void* value, std::size_t size);
    virtual int fsetxattr(int fd, const std::string& name, const void* value, std::size_t size);
    virtual int fremovexattr(int fd, const std::string& name);
    virtual int close(int fd);
    // Never replaces: fails with EEXIST when to names anything, a symbolic link included.
    virtual int linkat(int fromDir, const std::string& from, int toDir, const std::string& to,
                       int flags);
    // Replaces whatever to names.
    virtual int renameat(int fromDir, const std::string& from, int toDir, const std::string& to);
    // With flags RENAME_NOREPLACE: fails with EEXIST when to names anything; EINVAL where the file
    // system cannot rename so (NFS, many FUSE file systems).
    virtual int renameat2(int fromDir, const std::string& from, int toDir, const std::string& to,
                          unsigned flags);
    virtual int unlinkat(int dir, const std::string& path, int flags);
    // The entries of a directory. fdopendir takes the descriptor over; closedir closes it.
    virtual DIR* fdopendir(int fd);
    virtual dirent* readdir(DIR* dir);
    virtual int closedir(DIR* dir);
    virtual int getrlimit(int resource, rlimit& limit);
    virtual uid_t geteuid();

    // The real calls, shared.
    static std::shared_ptr<FileLayer> posix();
};

}  // namespace tolvane::settings
