#pragma once

// The few system calls the settings file makes, behind one seam. The default is the real POSIX
// call; tests derive from this class and override a call to make it fail in a chosen way (a full
// disk, a short write, an I/O error) that a real file system would not produce on demand.
//
// Each call returns what its POSIX namesake returns and leaves the reason of a failure in errno.

#include <sys/stat.h>
#include <sys/types.h>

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

    virtual int open(const std::string& path, int flags, mode_t mode);
    virtual int fstat(int fd, struct stat& info);
    // The name itself: a symbolic link is not followed.
    virtual int lstat(const std::string& path, struct stat& info);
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
    // Replaces whatever to names.
    virtual int rename(const std::string& from, const std::string& to);
    // Fails with EEXIST when to names anything, a symbolic link included.
    virtual int renameNoReplace(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);

    // The real calls, shared.
    static std::shared_ptr<FileLayer> posix();
};

}  // namespace tolvane::settings
