/*
 * Stores a loaded record's fields from first to last as decimal texts, skipping language and media
 * choice, and marks each one kept.
 */
#include "settings/snapshot.h"

#include <string>

namespace tolvane::settings {

void StartupSnapshot::keep(const SettingsRecord& record, Field first, Field last) {
    for (std::size_t f = first; f <= last; ++f) {
        if (f == Language || f == MediaChoice) continue;
        texts[f] = std::to_string(record.fields[f]);
        kept_.set(f);
    }
}

}  // namespace tolvane::settings
