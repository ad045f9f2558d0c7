#pragma once

// The directory that holds the settings file, looked up once by each load and each save. Every
// name the operation uses is taken relative to its descriptor, so the operation ends in the
// directory it began in, whatever is renamed meanwhile.
//
// The descriptor is opened for lookups only (O_PATH): that takes no read permission on the
// directory, only the right to pass through the folders that lead to it, as opening the file by
// its path would.

#include <string>

namespace tolvane::settings {

class FileLayer;

class Directory {
public:
    // For the file at path (relative to the working directory unless absolute).
    Directory(FileLayer& files, const std::string& path);
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    // False, with the reason in errno, where the directory cannot be reached.
    bool open();

    int fd() const { return fd_; }
    // The settings file's name in the directory.
    const std::string& base() const { return base_; }

    // Whether an open descriptor can be opened again through itself (/proc/self/fd): the way to
    // open a file for reading and writing only once it is known to be a regular file, and to give
    // a file made without a name one (linkat). False where /proc is not mounted.
    bool reopensDescriptors();
    // Opens the file that fd (of any kind, O_PATH included) stands for again, with flags; no name
    // is looked up. Only where reopensDescriptors().
    int reopen(int fd, int flags);
    // The path through which the file fd stands for can be reached while fd is open.
    static std::string pathOf(int fd);

    // False where the kernel keeps every name of the directory as it is (append-only or immutable):
    // a file made there could then be neither renamed over the settings file nor removed again.
    // True where the file system does not say.
    bool namesCanBeRemoved();

    // Whether the directory has been removed since it was opened (it takes no new file then).
    bool removed();

    // Makes the directory's entries durable. Does what it can: a failure is not reported.
    void sync();

private:
    FileLayer& files_;
    std::string path_;
    std::string base_;
    int fd_ = -1;
    int reopens_ = -1;  // unknown until asked
};

}  // namespace tolvane::settings
