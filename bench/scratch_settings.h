#pragma once

// The settings file of a benchmark: in a directory of its own under the temporary directory,
// which is removed again when the benchmark program ends.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tolvane::bench {

inline std::string scratchSettings() {
    struct Directory {
        std::string path;
        Directory() : path(std::filesystem::temp_directory_path() / "tolvane-bench-XXXXXX") {
            if (!mkdtemp(path.data())) std::abort();
        }
        ~Directory() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Directory directory;
    return directory.path + "/Tolvane.ini";
}

}  // namespace tolvane::bench
