#pragma once

// What the start-up comparisons share: a scratch working directory for each run, a whole file
// read at once, callgrind's instruction total, and quantiles of timed rounds.

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tolvane::bench {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory under the temporary directory, named after what it is for, and gone again
// when the run is over.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& purpose) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("tolvane-" + purpose + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary directory: " +
                                     std::string(std::strerror(errno)));
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The instructions a callgrind output file counts in all.
inline unsigned long long callgrindTotal(const std::filesystem::path& file) {
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        for (const char* key : {"totals:", "summary:"}) {
            if (line.starts_with(key)) return std::stoull(line.substr(std::strlen(key)));
        }
    }
    throw std::runtime_error("no instruction total in " + file.string());
}

// The q-quantile (0 the least, 0.5 the median, 1 the greatest), between neighbours linearly.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

}  // namespace tolvane::bench
