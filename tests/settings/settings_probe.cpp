// One start and one close of the program as far as the settings file goes: loads the file of the
// working directory, then saves a record to it, and prints what each said ("" when it went
// through) as "<load>|<save>". For tests that watch the process from outside, as strace does.

#include <cstdio>

#include "settings/record.h"
#include "settings/settings_file.h"
#include "working_dir.h"

int main() {
    using tolvane::fixtures::messageOf;
    const tolvane::settings::SettingsFile file;
    const std::string load = messageOf([&] { file.load(); });
    const std::string save =
        messageOf([&] { file.save(tolvane::fixtures::recordOf(tolvane::fixtures::someFields)); });
    std::printf("%s|%s", load.c_str(), save.c_str());
    return 0;
}
