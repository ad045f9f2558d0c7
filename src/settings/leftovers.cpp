#include "settings/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <utility>
#include <vector>

namespace tolvane::settings {
namespace {

constexpr std::string_view suffixDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t suffixLength = 8;

std::string baseNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string prefixFor(std::string_view base) { return "." + std::string(base) + "."; }

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the entry name of the directory dir when it is a leftover. Every test is made on an
// open descriptor: the name is opened without following a link and without blocking, and only a
// regular file of our own that no running save holds locked is removed.
void removeIfLeftover(int dir, const std::string& name, bool typeKnown) {
    // Where the directory does not tell the type, anything that is plainly no regular file (a
    // device among them) is not even opened.
    struct stat seen {};
    if (!typeKnown &&
        (::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)))
        return;
    const int fd =
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A save lets go of its file only once the file no longer has that name; the name is
        // removed only while it still names the file locked here.
        struct stat named {};
        if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, opened))
            ::unlinkat(dir, name.c_str(), 0);
    }
    ::close(fd);
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryNameFor(const std::string& path) {
    // Drawn afresh each time: a generator kept in memory would give a forked process the same
    // names as its parent, name for name.
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, suffixDigits.size() - 1);
    std::string suffix(suffixLength, '0');
    for (char& c : suffix) c = suffixDigits[pick(device)];
    const std::string base = baseNameOf(path);
    return path.substr(0, path.size() - base.size()) + prefixFor(base) + suffix;
}

bool isTemporaryNameOf(std::string_view entry, std::string_view base) {
    const std::string prefix = prefixFor(base);
    if (entry.size() != prefix.size() + suffixLength || !entry.starts_with(prefix)) return false;
    return entry.substr(prefix.size()).find_first_not_of(suffixDigits) == std::string_view::npos;
}

void removeLeftovers(const std::string& path) {
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    const std::string base = baseNameOf(path);
    // Anything the directory shows to be no regular file is passed over.
    std::vector<std::pair<std::string, bool>> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (isTemporaryNameOf(entry->d_name, base))
            candidates.emplace_back(entry->d_name, entry->d_type == DT_REG);
    }
    for (const auto& [name, typeKnown] : candidates)
        removeIfLeftover(::dirfd(dir), name, typeKnown);
    ::closedir(dir);
}

}  // namespace tolvane::settings
