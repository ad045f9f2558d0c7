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
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int fsync(int fd);
    virtual int fchmod(int fd, mode_t mode);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int unlink(const std::string& path);
    // Follows symbolic links.
    virtual int stat(const std::string& path, struct stat& info);
    virtual int access(const std::string& path, int mode);
    // The link's target in target; fails with EINVAL when path is no symbolic link.
    virtual int readlink(const std::string& path, std::string& target);

    // The real calls, shared.
    static std::shared_ptr<FileLayer> posix();
};

}  // namespace tolvane::settings
