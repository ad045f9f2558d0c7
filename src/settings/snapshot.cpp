#include "settings/snapshot.h"

#include <string>

namespace tolvane::settings {

StartupSnapshot StartupSnapshot::of(const SettingsRecord& record) {
    StartupSnapshot snapshot;
    for (std::size_t f = 0; f < FieldCount; ++f) {
        if (f == Language || f == MediaChoice) continue;
        snapshot.texts[f] = std::to_string(record.fields[f]);
    }
    snapshot.set = true;
    return snapshot;
}

}  // namespace tolvane::settings
