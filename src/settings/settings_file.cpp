#include "settings/settings_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>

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
#include "settings/directory.h"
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
// A missing file is no failure: the load creates it. The name is looked up once and what it names
// is then used, so no file can vanish between a test and the open, and "File not found" has no
// cause left.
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
    // Hands the descriptor on, no longer closed here.
    int release() { return std::exchange(fd_, -1); }
    void close() {
        if (files_.close(std::exchange(fd_, -1)) != 0) fail(errno);
    }

private:
    FileLayer& files_;
    int fd_;
};

// The kernel's own file systems show settings and switches of the running system as plain files
// (/proc/sys/kernel/hostname); writing one acts on the system.
bool onKernelFileSystem(FileLayer& files, int fd) {
    struct statfs where{};
    if (files.fstatfs(fd, where) != 0) return false;
    switch (static_cast<unsigned long>(where.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BINFMTFS_MAGIC:
        case BPF_FS_MAGIC:
            return true;
        default:
            return false;
    }
}

void requireRecordFile(FileLayer& files, int fd, const struct stat& info) {
    // Anything but a plain file (a pipe, a device, a socket, a directory) is not ours to read or
    // write, nor is a file of the kernel's own.
    if (!S_ISREG(info.st_mode) || onKernelFileSystem(files, fd)) fail(EACCES);
    // A file without any write permission bit counts as read-only even for a user whom the system
    // would let write it (root), so that a save never overwrites a file the user protected.
    if ((info.st_mode & 0222) == 0) fail(EACCES);
}

// The settings file, opened for reading and writing, and what it is in info; -1 with errno ENOENT
// where nothing is at the name (no file, or a symbolic link to nothing). Opened for writing too,
// as a read-only file must fail the load as it fails a save.
//
// Opening a device can act on its own (a tape rewinds, a terminal becomes the controlling one) and
// opening a pipe releases a process waiting at its other end; so what the name is, is decided
// before anything is opened for input or output. The name is looked up once, into a descriptor
// that opens nothing (O_PATH, a symbolic link followed where the kernel follows it), and only a
// regular file is then opened, through that descriptor, so that no other file can take the name's
// place in between.
int openRecordFile(FileLayer& files, Directory& directory, struct stat& info) {
    const int node = files.openat(directory.fd(), directory.base(), O_PATH | O_CLOEXEC, 0);
    if (node < 0) {
        if (errno == ENOENT) return -1;
        fail(errno);
    }
    const Descriptor name(files, node);
    if (files.fstat(node, info) != 0) fail(errno);
    requireRecordFile(files, node, info);
    if (directory.reopensDescriptors()) {
        const int fd = directory.reopen(node, O_RDWR);
        if (fd < 0) fail(errno);
        return fd;
    }
    // Without /proc a descriptor cannot be opened again, only the name: what is there by then
    // (another file, if the name was replaced in that moment) is opened without waiting and
    // checked again before anything is read or written.
    const int fd = files.openat(directory.fd(), directory.base(),
                                O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) fail(errno);
    Descriptor file(files, fd);
    if (files.fstat(fd, info) != 0) fail(errno);
    requireRecordFile(files, fd, info);
    return file.release();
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

// Writes the whole of data, carrying a partial write on. False with the reason in errno; a write
// that stores nothing counts as the disk being full.
bool tryWriteAll(FileLayer& files, int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = files.write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The disk (or the user's quota) has no room for what a step needed.
bool noRoom(int reason) { return reason == ENOSPC || reason == EDQUOT; }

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
    struct stat made{};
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

// A new file in the settings file's directory, made without a name (see leftovers.h): a save
// killed before it is named leaves nothing. It is locked from the start, which tells every start
// that its name, once it has one, belongs to a running save. Until it becomes the settings file,
// a name it was given is removed again whatever happens.
class NewFile {
public:
    NewFile(FileLayer& files, Directory& directory) : files_(files), directory_(directory) {}
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (fd_ < 0) return;
        const int reason = errno;
        if (!name_.empty() && !committed_) files_.unlinkat(directory_.fd(), name_, 0);
        files_.close(fd_);
        errno = reason;
    }

    // Makes the file, with mode less the umask. False with the reason in errno; EOPNOTSUPP where
    // no file can be made without a name here, or none could be given a name later (no /proc).
    bool make(mode_t mode) {
        if (!directory_.reopensDescriptors()) {
            errno = EOPNOTSUPP;
            return false;
        }
        fd_ = files_.openat(directory_.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd_ < 0) {
            // A kernel that knows no O_TMPFILE opens the directory itself, which it refuses to
            // open for writing.
            if (errno == EISDIR) errno = EOPNOTSUPP;
            // A directory that was removed refuses an unnamed file as not permitted, where a
            // name is refused as not found; the user is told the same either way.
            if (directory_.removed()) errno = ENOENT;
            return false;
        }
        // Nobody else can reach the file yet, so only a file system without locks refuses: the
        // save then goes on unlocked, and as no start can lock a file there either, none removes
        // the file's name.
        files_.flock(fd_, LOCK_EX | LOCK_NB);
        return true;
    }

    int fd() const { return fd_; }

    // Writes the record and flushes it. False with the reason in errno.
    bool write(const Bytes& bytes) {
        return tryWriteAll(files_, fd_, bytes.data(), bytes.size()) && files_.fsync(fd_) == 0;
    }

    // Gives the file a name in the directory, never in place of anything: false, with the reason
    // in errno (EEXIST where something holds the name, a symbolic link included).
    bool link(const std::string& name) {
        if (files_.linkat(AT_FDCWD, Directory::pathOf(fd_), directory_.fd(), name,
                          AT_SYMLINK_FOLLOW) != 0)
            return false;
        name_ = name;
        committed_ = name == directory_.base();
        return true;
    }

    // Renames the file over the settings file. False, with the reason in errno, where the
    // directory refuses; the file's own name is then removed again.
    bool replace() {
        if (files_.renameat(directory_.fd(), name_, directory_.fd(), directory_.base()) != 0)
            return false;
        committed_ = true;
        return true;
    }

    // After the file became the settings file: lets go of it and its lock. The record is in
    // place by then; a failure to close is still reported, as for every file the save closes.
    void finish() {
        if (files_.close(std::exchange(fd_, -1)) != 0) fail(errno);
    }

private:
    FileLayer& files_;
    Directory& directory_;
    int fd_ = -1;
    std::string name_;
    bool committed_ = false;
};

// Whether the settings file's name names the open file itself: neither a symbolic link to it
// nor, by now, another file.
bool namesTheFile(FileLayer& files, Directory& directory, const struct stat& opened) {
    struct stat named{};
    return files.fstatat(directory.fd(), directory.base(), named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// How the making of a first file ended.
enum class Creation {
    Made,     // the file is there, whole, under its name
    Taken,    // something holds the name: a symbolic link to nothing, or a file made meanwhile
    NotHere,  // no way of making it whole before it has its name works here
};

// A first file: written whole without a name, and only then given its own, so that a save killed
// on the way leaves no file rather than a short one.
Creation createUnnamed(FileLayer& files, Directory& directory, const Bytes& bytes) {
    NewFile file(files, directory);
    // 0666 less the umask, like any new file.
    if (!file.make(0666)) {
        if (errno == EOPNOTSUPP) return Creation::NotHere;
        fail(errno);
    }
    if (!file.write(bytes)) fail(errno);
    if (!file.link(directory.base())) {
        if (errno == EEXIST) return Creation::Taken;
        fail(errno);
    }
    directory.sync();
    file.finish();
    return Creation::Made;
}

// Whether name, in the directory, names the file that info describes (not a symbolic link to it).
bool nameIsOf(FileLayer& files, Directory& directory, const std::string& name,
              const struct stat& info) {
    struct stat named{};
    return files.fstatat(directory.fd(), name, named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

enum class Naming {
    Named,  // the file has the new name, and no longer the old one
    Taken,  // something holds the new name, a symbolic link included; nothing changed
    Gone,   // the old name no longer names the file: a start took it for a dead save's
};

// A file system that makes no second name of a file (FAT, some FUSE file systems).
bool makesNoLinks(int reason) {
    return reason == EPERM || reason == EOPNOTSUPP || reason == ENOSYS;
}

// A file system that cannot rename without replacing (NFS, many FUSE file systems, old kernels).
bool refusesNoReplace(int reason) {
    return reason == EINVAL || reason == EOPNOTSUPP || reason == ENOSYS;
}

// A name that is not found: the directory went away, which the user is told, or the name did.
Naming goneUnlessTheDirectoryIs(Directory& directory) {
    if (directory.removed()) fail(ENOENT);
    return Naming::Gone;
}

// Moves the file open as fd (described by info), named from in the directory, to the name to,
// never in place of anything: by a rename that refuses to replace; else, where the file system
// cannot rename so and withLink, by a second name (a link: through /proc the very file open here
// is linked, whatever from names by then) and the old name removed; else by a rename once nothing
// is at to. There, a name made at to in that instant is lost: only a file that another instance of
// the program makes in the same instant could be. Throws on other failures.
Naming moveWithoutReplacing(FileLayer& files, Directory& directory, int fd, const struct stat& info,
                            const std::string& from, const std::string& to, bool withLink) {
    if (files.renameat2(directory.fd(), from, directory.fd(), to, RENAME_NOREPLACE) == 0)
        return Naming::Named;
    if (errno == EEXIST) return Naming::Taken;
    if (errno == ENOENT) return goneUnlessTheDirectoryIs(directory);
    if (!refusesNoReplace(errno)) fail(errno);

    if (withLink) {
        const int linked = directory.reopensDescriptors()
                               ? files.linkat(AT_FDCWD, Directory::pathOf(fd), directory.fd(), to,
                                              AT_SYMLINK_FOLLOW)
                               : files.linkat(directory.fd(), from, directory.fd(), to, 0);
        if (linked == 0) {
            // Should this fail, the start removes the name as a dead save's.
            if (nameIsOf(files, directory, from, info)) files.unlinkat(directory.fd(), from, 0);
            return Naming::Named;
        }
        const int reason = errno;
        if (reason == EEXIST) return Naming::Taken;
        if (reason == ENOENT) {
            // A file system that keeps a count of names of its own (FUSE) may think the file has
            // none left while from still names it: that is no file gone, only no link.
            if (!nameIsOf(files, directory, from, info)) return goneUnlessTheDirectoryIs(directory);
        } else if (!makesNoLinks(reason)) {
            fail(reason);
        }
    }

    struct stat there{};
    if (files.fstatat(directory.fd(), to, there, AT_SYMLINK_NOFOLLOW) == 0) return Naming::Taken;
    if (errno != ENOENT) fail(errno);
    if (files.renameat(directory.fd(), from, directory.fd(), to) == 0) return Naming::Named;
    if (errno == ENOENT) return goneUnlessTheDirectoryIs(directory);
    fail(errno);
}

// A first file made by a name where none can be made without one (see leftovers.h): created empty
// under a creating name, locked, given its saving name, written and flushed, and only then given
// the settings file's name. Until it has that, the name it has is removed again whatever happens.
class NamedNewFile {
public:
    NamedNewFile(FileLayer& files, Directory& directory) : files_(files), directory_(directory) {}
    NamedNewFile(const NamedNewFile&) = delete;
    NamedNewFile& operator=(const NamedNewFile&) = delete;
    ~NamedNewFile() {
        if (fd_ < 0) return;
        const int reason = errno;
        if (name_ != directory_.base() && nameIsOf(files_, directory_, name_, info_))
            files_.unlinkat(directory_.fd(), name_, 0);
        files_.close(fd_);
        errno = reason;
    }

    enum class Made { Yes, Contended, NoFreeName };

    // Creates the file under the first creating name that is free, 0666 less the umask.
    Made make() {
        for (unsigned n = 1; n <= creatingNames && fd_ < 0; ++n) {
            const std::string name = creatingNameOf(directory_.base(), n);
            fd_ = files_.openat(directory_.fd(), name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = name;
            } else if (errno != EEXIST) {
                if (directory_.removed()) errno = ENOENT;
                fail(errno);
            }
        }
        if (fd_ < 0) return Made::NoFreeName;
        if (files_.fstat(fd_, info_) != 0) fail(errno);
        // Only a start that found the empty file in this very moment holds its lock, and is about
        // to remove it as a dead save's: this save starts over with another file. A file system
        // without locks refuses too; the save goes on unlocked there, and as no start can lock a
        // file there either, none removes its names.
        if (files_.flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return Made::Contended;
        // Such a start may also have come and gone before the lock was taken here. Once the name
        // is seen to name the file locked here, it stays this save's: no start removes it now.
        if (!nameIsOf(files_, directory_, name_, info_)) return Made::Contended;
        return Made::Yes;
    }

    ino_t inode() const { return info_.st_ino; }

    // withLink: where the file system cannot rename without replacing, a link may name the file
    // (once at most: a file system may not count the names a link made).
    Naming rename(const std::string& to, bool withLink) {
        const Naming done =
            moveWithoutReplacing(files_, directory_, fd_, info_, name_, to, withLink);
        if (done == Naming::Named) name_ = to;
        return done;
    }

    void write(const Bytes& bytes) {
        if (!tryWriteAll(files_, fd_, bytes.data(), bytes.size()) || files_.fsync(fd_) != 0)
            fail(errno);
    }

    // After the file became the settings file; a failure to close is still reported.
    void finish() {
        if (files_.close(std::exchange(fd_, -1)) != 0) fail(errno);
    }

private:
    // Creating names are tried from 1 up to this: enough for saves of several instances at once
    // and the leftovers of saves killed since the last start.
    static constexpr unsigned creatingNames = 100;

    FileLayer& files_;
    Directory& directory_;
    int fd_ = -1;
    std::string name_;
    struct stat info_{};
};

Creation createNamed(FileLayer& files, Directory& directory, const Bytes& bytes) {
    // Names made in a folder that keeps every name could never be removed again.
    if (!directory.namesCanBeRemoved()) return Creation::NotHere;
    // A save starts over where a start took its file for a dead save's, or a user's file holds
    // the saving name (the next file has another number); a few times at most.
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        NamedNewFile file(files, directory);
        const NamedNewFile::Made made = file.make();
        if (made == NamedNewFile::Made::NoFreeName) return Creation::NotHere;
        if (made == NamedNewFile::Made::Contended) continue;
        // The saving name is the file's own (it carries its number), so a rename that checks it is
        // free first is as safe as a link there; the settings file's name is everybody's.
        if (file.rename(savingNameOf(directory.base(), file.inode()), false) != Naming::Named)
            continue;
        file.write(bytes);
        switch (file.rename(directory.base(), true)) {
            case Naming::Named:
                directory.sync();
                file.finish();
                return Creation::Made;
            case Naming::Taken:
                return Creation::Taken;
            case Naming::Gone:
                continue;
        }
    }
    return Creation::NotHere;
}

// A first file, whole at its name or not there at all: made without a name where the file system
// can, else under names of the program's own beside it.
Creation createFirst(FileLayer& files, Directory& directory, const Bytes& bytes) {
    const Creation unnamed = createUnnamed(files, directory, bytes);
    return unnamed == Creation::NotHere ? createNamed(files, directory, bytes) : unnamed;
}

// Where a first file cannot be made whole before it has its name (a symbolic link to nothing, whose
// target the kernel creates only by opening it; a folder that keeps every name and takes no file
// without a name), it is created by the name and the record written into it in place; a save
// killed between the two leaves it empty, which the next start reports as too short. The same
// where a file appeared at the name meanwhile: that file is opened as any file is. Opened for
// reading and writing, and what it is in info; made tells whether this call made the file.
int createByName(FileLayer& files, Directory& directory, struct stat& info, bool& made) {
    constexpr int flags = O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Exclusive: only a new file, nothing that appeared at the name meanwhile.
    int fd = files.openat(directory.fd(), directory.base(), flags | O_EXCL, 0666);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        // Something holds the name: a file made meanwhile, taken as any file is, or a symbolic link
        // to nothing. The kernel creates the file such a link leads to only by opening it, and
        // whatever appears there in that moment is opened too (without waiting), and refused
        // before anything is read or written.
        fd = openRecordFile(files, directory, info);
        if (fd >= 0) return fd;
        fd = files.openat(directory.fd(), directory.base(), flags, 0666);
    }
    if (fd < 0) fail(errno);
    Descriptor file(files, fd);
    if (files.fstat(fd, info) != 0) fail(errno);
    requireRecordFile(files, fd, info);
    return file.release();
}

// The way that survives a crash at any moment: the record goes to a new file, which takes over the
// old one's identity, is flushed, and is then named and at once renamed over the old one. Where the
// new file cannot be the old one's equal (a second name, an owner or attribute the process cannot
// give, a name that is a symbolic link), where the directory takes no new file or keeps every
// name (append-only), where the rename is refused, and where the disk or the quota has no room for
// the new file, nothing is changed and the answer is false: the record is then written in place,
// into the bytes the old file already has.
bool replaceWhole(FileLayer& files, Directory& directory, int fd, const struct stat& info,
                  const Bytes& bytes) {
    if (info.st_nlink != 1 || !namesTheFile(files, directory, info)) return false;
    // Known before anything is named: a name there could be neither renamed nor removed again.
    if (!directory.namesCanBeRemoved()) return false;
    NewFile file(files, directory);
    // Private until it has the old file's identity.
    if (!file.make(0600)) {
        if (errno == EOPNOTSUPP || errno == EACCES || errno == EPERM || noRoom(errno)) return false;
        fail(errno);
    }
    if (!takeOverIdentity(files, fd, info, file.fd())) return false;
    if (!file.write(bytes)) {
        if (noRoom(errno)) return false;
        fail(errno);
    }
    struct stat made{};
    if (files.fstat(file.fd(), made) != 0) fail(errno);
    if (!file.link(savingNameOf(directory.base(), made.st_ino))) {
        // A user's file holds the name, the directory no longer takes one, or has no room for it.
        if (errno == EEXIST || errno == EACCES || errno == EPERM || noRoom(errno)) return false;
        fail(errno);
    }
    if (!file.replace()) {
        // A directory that lets a name be made but not replaced, which the kernel did not say.
        if (errno == EACCES || errno == EPERM || noRoom(errno)) return false;
        fail(errno);
    }
    directory.sync();
    file.finish();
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
    if (files.getrlimit(RLIMIT_FSIZE, limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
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
    FileLayer& files = *files_;
    Directory directory(files, path_);
    if (!directory.open()) fail(errno);
    removeLeftovers(files, directory);
    struct stat info{};
    int fd = openRecordFile(files, directory, info);
    if (fd < 0) {
        const SettingsRecord defaults = SettingsRecord::defaults();
        switch (createFirst(files, directory, defaults.encode())) {
            case Creation::Made:
                return defaults;
            case Creation::Taken:
                // Another instance made the file in the same moment; what it holds is read.
                fd = openRecordFile(files, directory, info);
                if (fd >= 0) break;
                // A symbolic link to nothing: the file it leads to is created through it.
                [[fallthrough]];
            case Creation::NotHere:
                save(defaults);
                return defaults;
        }
    }
    Descriptor file(files, fd);
    Bytes bytes{};
    readAll(files, fd, bytes.data(), bytes.size());
    file.close();
    return SettingsRecord::decode(bytes);
}

void SettingsFile::save(const SettingsRecord& record) const {
    FileLayer& files = *files_;
    const Bytes bytes = record.encode();
    Directory directory(files, path_);
    if (!directory.open()) fail(errno);
    // The name means what the kernel makes of it: a symbolic link is followed where the kernel
    // follows it, and where it refuses (a link another user planted in a shared sticky directory,
    // with protected symlinks) the save fails as the lookup did.
    struct stat info{};
    int fd = openRecordFile(files, directory, info);
    if (fd < 0) {
        if (createFirst(files, directory, bytes) == Creation::Made) return;
        bool made = false;
        fd = createByName(files, directory, info, made);
        Descriptor file(files, fd);
        try {
            writeInPlace(files, file, info, bytes);
        } catch (const Error&) {
            // A file this save made goes again where its record could not be written and
            // flushed, so that the failed save leaves nothing behind, as a new file never named
            // leaves nothing. Once only the close failed (the descriptor is gone by then) it
            // holds the record, and stays.
            if (made && file.get() >= 0 && namesTheFile(files, directory, info))
                files.unlinkat(directory.fd(), directory.base(), 0);
            throw;
        }
        return;
    }
    Descriptor file(files, fd);
    if (!replaceWhole(files, directory, fd, info, bytes)) writeInPlace(files, file, info, bytes);
}

}  // namespace tolvane::settings
