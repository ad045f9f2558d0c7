#include "settings/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "settings/directory.h"
#include "settings/file_layer.h"

namespace tolvane::settings {
namespace {

constexpr std::string_view savingMark = ".saving-";

std::string prefixFor(std::string_view base) {
    return "." + std::string(base) + std::string(savingMark);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closes a descriptor when it goes, whatever happened.
class Closing {
public:
    Closing(FileLayer& files, int fd) : files_(files), fd_(fd) {}
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;
    ~Closing() {
        if (fd_ >= 0) files_.close(fd_);
    }
    int get() const { return fd_; }

private:
    FileLayer& files_;
    int fd_;
};

// Removes the entry name of the directory when it is a leftover of the file whose inode number it
// carries. What the name is, is decided on a descriptor that opens nothing (O_PATH, the name
// itself and not where a link leads); only a regular file is then opened, through that
// descriptor, to take its lock.
void removeIfLeftover(FileLayer& files, Directory& directory, const std::string& name,
                      ino_t inode) {
    const Closing node(files,
                       files.openat(directory.fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    if (node.get() < 0) return;
    struct stat seen{};
    if (files.fstat(node.get(), seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_ino != inode ||
        seen.st_nlink != 1 || seen.st_uid != files.geteuid())
        return;
    const Closing file(files, directory.reopen(node.get(), O_RDONLY));
    if (file.get() < 0) return;
    // A running save holds its file locked from before the file has a name until the name is
    // gone; a lock taken here means its save is dead, and no save will ever name the file again.
    if (files.flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    // The name is removed only while it still names the file locked here.
    struct stat named{};
    if (files.fstatat(directory.fd(), name, named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, seen))
        files.unlinkat(directory.fd(), name, 0);
}

}  // namespace

std::string savingNameOf(std::string_view base, ino_t inode) {
    return prefixFor(base) + std::to_string(inode);
}

std::optional<ino_t> inodeNamedBy(std::string_view entry, std::string_view base) {
    const std::string prefix = prefixFor(base);
    if (!entry.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = entry.substr(prefix.size());
    // Written as savingNameOf writes it: decimal digits, no sign, no leading zero.
    if (digits.empty() || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const auto inode = static_cast<ino_t>(number);
    if (static_cast<std::uint64_t>(inode) != number) return std::nullopt;
    return inode;
}

void removeLeftovers(FileLayer& files, Directory& directory) {
    // A leftover can be told only through its lock, which takes opening it through its
    // descriptor; where that is not possible, no save names a file either.
    if (!directory.reopensDescriptors()) return;
    const int fd = files.openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    DIR* dir = files.fdopendir(fd);
    if (dir == nullptr) {
        files.close(fd);
        return;
    }
    // Anything the directory shows to be no regular file is passed over.
    std::vector<std::pair<std::string, ino_t>> candidates;
    while (const dirent* entry = files.readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (const auto inode = inodeNamedBy(entry->d_name, directory.base()))
            candidates.emplace_back(entry->d_name, *inode);
    }
    files.closedir(dir);
    for (const auto& [name, inode] : candidates) removeIfLeftover(files, directory, name, inode);
}

}  // namespace tolvane::settings
