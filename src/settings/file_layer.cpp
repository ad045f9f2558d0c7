#include "settings/file_layer.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tolvane::settings {

int FileLayer::open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}

ssize_t FileLayer::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t FileLayer::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int FileLayer::fsync(int fd) { return ::fsync(fd); }

int FileLayer::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileLayer::close(int fd) { return ::close(fd); }

int FileLayer::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int FileLayer::unlink(const std::string& path) { return ::unlink(path.c_str()); }

int FileLayer::stat(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info);
}

int FileLayer::access(const std::string& path, int mode) { return ::access(path.c_str(), mode); }

int FileLayer::readlink(const std::string& path, std::string& target) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return -1;
    if (static_cast<std::size_t>(n) == buffer.size()) {
        errno = ENAMETOOLONG;  // the target did not fit, so what was read is not all of it
        return -1;
    }
    target.assign(buffer.data(), static_cast<std::size_t>(n));
    return 0;
}

std::shared_ptr<FileLayer> FileLayer::posix() {
    static const auto layer = std::make_shared<FileLayer>();
    return layer;
}

}  // namespace tolvane::settings
