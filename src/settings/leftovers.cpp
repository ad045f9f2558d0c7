#include "settings/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/directory.h"
#include "settings/file_layer.h"

namespace tolvane::settings {
namespace {

constexpr std::string_view savingMark = ".saving-";
constexpr std::string_view creatingMark = ".creating-";

std::string prefixFor(std::string_view base, std::string_view mark) {
    return "." + std::string(base) + std::string(mark);
}

// The number entry carries after prefix, written as the program writes numbers: decimal digits, no
// sign, no leading zero.
std::optional<std::uint64_t> numberAfter(std::string_view entry, const std::string& prefix) {
    if (!entry.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = entry.substr(prefix.size());
    if (digits.empty() || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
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

struct Candidate {
    std::string name;
    bool creating;  // a first file's creating name; else a saving name
    ino_t inode;    // the number a saving name carries
};

// Whether what seen describes may be removed under its name, as far as the file itself tells:
// the saving name of a file of that number with no other name, or with the settings file's name
// as its other one; the creating name of an empty file.
bool looksLeftOver(FileLayer& files, Directory& directory, const Candidate& candidate,
                   const struct stat& seen) {
    if (!S_ISREG(seen.st_mode) || seen.st_uid != files.geteuid()) return false;
    if (candidate.creating) return seen.st_size == 0;
    if (seen.st_ino != candidate.inode) return false;
    if (seen.st_nlink == 1) return true;
    struct stat settings{};
    return seen.st_nlink == 2 &&
           files.fstatat(directory.fd(), directory.base(), settings, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(settings, seen);
}

// Removes the entry of the directory when it is a leftover. What the name is, is decided on a
// descriptor that opens nothing (O_PATH, the name itself and not where a link leads); only a
// regular file is then opened, through that descriptor, to take its lock.
void removeIfLeftover(FileLayer& files, Directory& directory, const Candidate& candidate) {
    const Closing node(
        files, files.openat(directory.fd(), candidate.name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    if (node.get() < 0) return;
    struct stat seen{};
    if (files.fstat(node.get(), seen) != 0 || !looksLeftOver(files, directory, candidate, seen))
        return;
    const Closing file(files, directory.reopen(node.get(), O_RDONLY));
    if (file.get() < 0) return;
    // A running save holds its file locked from before the file has a name of the saving form
    // until that name is gone; a lock taken here means its save is dead, and no save will ever
    // name the file again. (A first file is locked a moment after its creating name is made: a
    // lock taken in that moment makes that save start over with a new file.)
    if (files.flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    // The name is removed only while it still names the file locked here, as that file still is.
    struct stat locked{}, named{};
    if (files.fstat(file.get(), locked) != 0 || !sameFile(locked, seen) ||
        !looksLeftOver(files, directory, candidate, locked))
        return;
    if (files.fstatat(directory.fd(), candidate.name, named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, seen))
        files.unlinkat(directory.fd(), candidate.name, 0);
}

}  // namespace

std::string savingNameOf(std::string_view base, ino_t inode) {
    return prefixFor(base, savingMark) + std::to_string(inode);
}

std::string creatingNameOf(std::string_view base, unsigned n) {
    return prefixFor(base, creatingMark) + std::to_string(n);
}

std::optional<ino_t> inodeNamedBy(std::string_view entry, std::string_view base) {
    const auto number = numberAfter(entry, prefixFor(base, savingMark));
    if (!number) return std::nullopt;
    const auto inode = static_cast<ino_t>(*number);
    if (static_cast<std::uint64_t>(inode) != *number) return std::nullopt;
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
    std::vector<Candidate> candidates;
    const std::string creatingPrefix = prefixFor(directory.base(), creatingMark);
    while (const dirent* entry = files.readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        if (const auto inode = inodeNamedBy(entry->d_name, directory.base()))
            candidates.push_back({entry->d_name, false, *inode});
        else if (numberAfter(entry->d_name, creatingPrefix))
            candidates.push_back({entry->d_name, true, 0});
    }
    files.closedir(dir);
    // Creating names first: a first save killed while its file had both names leaves its saving
    // name as the file's only one once the creating name is gone.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& c) { return c.creating; });
    for (const Candidate& candidate : candidates) removeIfLeftover(files, directory, candidate);
}

}  // namespace tolvane::settings
