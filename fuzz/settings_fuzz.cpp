// The settings file on arbitrary content and under arbitrary system-call failures: the load reads
// exactly the first 64 bytes or reports the short file, every failure is one of the program's
// messages, and after any sequence of saves the file is the last complete record written, never
// anything shorter or mixed.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/file_layer.h"
#include "settings/settings_file.h"

namespace {

using fuzzcheck::require;
using tolvane::settings::FileLayer;
using tolvane::settings::RecordSize;
using tolvane::settings::SettingsFile;
using tolvane::settings::SettingsRecord;
using Bytes = std::vector<std::uint8_t>;

// The real calls, except where the fuzzer's bytes say a call fails or a write comes up short. A
// write cut short is what a file-size limit or a full disk does, and under those the calls that
// put back what it changed still go through: from a short write to the end of that save, nothing
// more fails.
class FaultyLayer : public FileLayer {
public:
    explicit FaultyLayer(fuzzcheck::Input& in) : in_(in) {}

    void startSave() { undoing_ = false; }

    int openat(int d, const std::string& p, int f, mode_t m) override {
        return fault() ? -1 : FileLayer::openat(d, p, f, m);
    }
    int fstat(int fd, struct stat& i) override { return fault() ? -1 : FileLayer::fstat(fd, i); }
    int fstatat(int d, const std::string& p, struct stat& i, int f) override {
        return fault() ? -1 : FileLayer::fstatat(d, p, i, f);
    }
    int statx(int d, const std::string& p, int f, unsigned m, struct statx& i) override {
        return fault() ? -1 : FileLayer::statx(d, p, f, m, i);
    }
    ssize_t read(int fd, void* b, std::size_t n) override {
        return fault() ? -1 : FileLayer::read(fd, b, n);
    }
    ssize_t pread(int fd, void* b, std::size_t n, off_t at) override {
        return fault() ? -1 : FileLayer::pread(fd, b, n, at);
    }
    ssize_t write(int fd, const void* d, std::size_t n) override {
        if (fault()) return -1;
        return FileLayer::write(fd, d, cut(n));
    }
    ssize_t pwrite(int fd, const void* d, std::size_t n, off_t at) override {
        if (fault()) return -1;
        return FileLayer::pwrite(fd, d, cut(n), at);
    }
    int ftruncate(int fd, off_t n) override { return fault() ? -1 : FileLayer::ftruncate(fd, n); }
    int fsync(int fd) override { return fault() ? -1 : FileLayer::fsync(fd); }
    int fchmod(int fd, mode_t m) override { return fault() ? -1 : FileLayer::fchmod(fd, m); }
    int fchown(int fd, uid_t u, gid_t g) override {
        return fault() ? -1 : FileLayer::fchown(fd, u, g);
    }
    int flock(int fd, int op) override { return fault() ? -1 : FileLayer::flock(fd, op); }
    ssize_t flistxattr(int fd, char* names, std::size_t n) override {
        return fault() ? -1 : FileLayer::flistxattr(fd, names, n);
    }
    ssize_t fgetxattr(int fd, const std::string& name, void* v, std::size_t n) override {
        return fault() ? -1 : FileLayer::fgetxattr(fd, name, v, n);
    }
    int fsetxattr(int fd, const std::string& name, const void* v, std::size_t n) override {
        return fault() ? -1 : FileLayer::fsetxattr(fd, name, v, n);
    }
    int fremovexattr(int fd, const std::string& name) override {
        return fault() ? -1 : FileLayer::fremovexattr(fd, name);
    }
    int close(int fd) override {
        const bool failed = fault();
        FileLayer::close(fd);  // a failed close still releases the descriptor
        return failed ? -1 : 0;
    }
    int linkat(int da, const std::string& a, int db, const std::string& b, int f) override {
        return fault() ? -1 : FileLayer::linkat(da, a, db, b, f);
    }
    int renameat(int da, const std::string& a, int db, const std::string& b) override {
        return fault() ? -1 : FileLayer::renameat(da, a, db, b);
    }
    int renameat2(int da, const std::string& a, int db, const std::string& b, unsigned f) override {
        return fault() ? -1 : FileLayer::renameat2(da, a, db, b, f);
    }
    int unlinkat(int d, const std::string& p, int f) override {
        return fault() ? -1 : FileLayer::unlinkat(d, p, f);
    }
    DIR* fdopendir(int fd) override { return fault() ? nullptr : FileLayer::fdopendir(fd); }
    dirent* readdir(DIR* d) override { return fault() ? nullptr : FileLayer::readdir(d); }
    int getrlimit(int r, rlimit& l) override { return fault() ? -1 : FileLayer::getrlimit(r, l); }

private:
    bool fault() {
        if (undoing_ || in_.below(6) != 0) return false;
        // EOPNOTSUPP and EINVAL as a file system without unnamed files or a rename that refuses
        // to replace says them.
        static constexpr int reasons[] = {ENOSPC, EIO,   EMFILE, EACCES,     ENOENT,
                                          EDQUOT, EINTR, EROFS,  EOPNOTSUPP, EINVAL};
        errno = reasons[in_.below(std::size(reasons))];
        return true;
    }
    std::size_t cut(std::size_t n) {
        if (undoing_ || n <= 1 || in_.below(8) != 0) return n;
        undoing_ = true;
        return n / 2;
    }
    fuzzcheck::Input& in_;
    bool undoing_ = false;
};

const std::string& scratchDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-fuzz-XXXXXX");
        require(::mkdtemp(pattern.data()) != nullptr, "no scratch directory");
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return pattern;
    }();
    return dir;
}

Bytes contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isRegularFile(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void checkError(const tolvane::Error& e) {
    require(fuzzcheck::isSystemMessage(e.what()), std::string("unexpected message: ") + e.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Input in(data, size);
    const std::string dir = scratchDir();
    const std::string path = dir + "/Tolvane.ini";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);

    // The file as the run finds it: none, or some bytes.
    Bytes current;
    bool exists = in.below(4) != 0;
    if (exists) {
        const std::string bytes = in.bytes(in.below(100));
        current.assign(bytes.begin(), bytes.end());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // The load on those bytes, through the real calls.
    const SettingsFile plain(path);
    try {
        const SettingsRecord loaded = plain.load();
        if (exists) {
            require(current.size() >= RecordSize, "loaded a short file");
            Bytes first(current.begin(), current.begin() + RecordSize);
            const auto bytes = loaded.encode();
            require(Bytes(bytes.begin(), bytes.end()) == first,
                    "loaded other bytes than the first 64");
            require(contentOf(path) == current, "the load changed the file");
        } else {
            require(loaded == SettingsRecord::defaults(), "a new file without the defaults");
            const auto d = SettingsRecord::defaults().encode();
            current.assign(d.begin(), d.end());
            exists = true;
        }
    } catch (const tolvane::Error& e) {
        checkError(e);
        require(exists && current.size() < RecordSize &&
                    std::string(e.what()) == "Read beyond end of file",
                std::string("the load failed with ") + e.what());
    }

    // Saves under injected failures. One that goes through leaves exactly the new record; one
    // that fails leaves the old content, or the new record where the failing step came after the
    // record was written (a longer file may then keep its tail, which a load ignores).
    const auto layer = std::make_shared<FaultyLayer>(in);
    const SettingsFile faulty(path, layer);
    for (int round = 0; round < 8 && !in.empty(); ++round) {
        SettingsRecord record;
        for (auto& field : record.fields)
            field = static_cast<std::int32_t>(in.byte() * 0x01010101u);
        const auto encoded = record.encode();
        const Bytes fresh(encoded.begin(), encoded.end());
        layer->startSave();
        bool saved = true;
        try {
            faulty.save(record);
        } catch (const tolvane::Error& e) {
            checkError(e);
            saved = false;
        }
        const bool nowExists = isRegularFile(path);
        const Bytes now = nowExists ? contentOf(path) : Bytes{};
        const bool holdsOld = nowExists == exists && (!exists || now == current);
        const bool holdsNew =
            nowExists && now.size() >= RecordSize &&
            std::equal(fresh.begin(), fresh.end(), now.begin()) &&
            (now.size() == RecordSize ||
             (exists && now.size() == current.size() &&
              std::equal(now.begin() + RecordSize, now.end(), current.begin() + RecordSize)));
        if (saved)
            require(nowExists && now == fresh, "a save that went through left another content");
        else
            require(holdsOld || holdsNew, "the file is neither old nor new");
        exists = nowExists;
        current = now;
    }
    return 0;
}
