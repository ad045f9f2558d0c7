// Saves two records in turn, as fast as it can, until it is killed, starting with the first (a) or
// the second (b). After every completed save it writes one byte to the descriptor it is given, so
// that whoever kills it knows the file exists.
//
// Usage: settings_save_loop DIRECTORY FD a|b

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "settings/record.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    if (argc != 4 || ::chdir(argv[1]) != 0) {
        std::fputs("usage: settings_save_loop DIRECTORY FD a|b\n", stderr);
        return 2;
    }
    const int report = std::atoi(argv[2]);
    using tolvane::settings::SettingsRecord;
    const SettingsRecord first = SettingsRecord::defaults();
    SettingsRecord second;
    for (std::size_t i = 0; i < second.fields.size(); ++i)
        second.fields[i] = -1 - static_cast<std::int32_t>(i);
    try {
        const tolvane::settings::SettingsFile file;
        for (bool even = argv[3][0] != 'b';; even = !even) {
            file.save(even ? first : second);
            if (::write(report, "+", 1) != 1) return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
