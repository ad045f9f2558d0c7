#pragma once

// A fresh temporary directory that is the working directory for as long as the object lives, so
// that the settings file "Tolvane.ini" lands there and nowhere else.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "settings/record.h"

namespace tolvane::fixtures {

using Bytes = std::vector<std::uint8_t>;

class WorkingDir {
public:
    WorkingDir() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    ~WorkingDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

    static bool exists(const std::string& name = "Tolvane.ini") {
        return std::filesystem::exists(std::filesystem::symlink_status(name));
    }
    static Bytes read(const std::string& name = "Tolvane.ini") {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const Bytes& bytes, const std::string& name = "Tolvane.ini") {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // The names in the directory: shows a temporary file left behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// The 64 bytes of a record given as its sixteen fields, little-endian, written out by hand here
// so that the tests do not lean on the encoder they check.
inline Bytes recordBytes(const std::vector<std::int32_t>& fields) {
    Bytes bytes;
    for (const std::int32_t field : fields) {
        const auto v = static_cast<std::uint32_t>(field);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return bytes;
}

// Sixteen fields unlike the defaults, for a record that a test writes and expects back.
inline const std::vector<std::int32_t> someFields = {1,  120, 3,  4, -1,  700, 21,  0,
                                                     45, 6,   -1, 2, 900, 7,   250, 720};

inline settings::SettingsRecord recordOf(const std::vector<std::int32_t>& fields) {
    settings::SettingsRecord record;
    for (std::size_t i = 0; i < fields.size(); ++i) record.fields[i] = fields[i];
    return record;
}

// The message of the operation's error, or "" when it went through.
inline std::string messageOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// Whether the working directory's file system makes files without a name (O_TMPFILE), as a save
// needs to replace the settings file; where it does not (NFS, FAT), every save writes in place and
// names nothing. Tests of the replacing save say so and skip there.
inline bool unnamedFilesHere() {
    const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
inline constexpr const char* noUnnamedFiles =
    "this file system makes no file without a name: every save writes in place";

// The file a first start creates, byte for byte.
inline const Bytes defaultFileBytes = {
    0x00, 0x00, 0x00, 0x00, 0x5a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x8a, 0x02, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x5a, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x8a, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7d, 0x00, 0x00, 0x00, 0x40, 0x02, 0x00, 0x00,
};

}  // namespace tolvane::fixtures
