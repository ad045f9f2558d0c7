#pragma once

// The inputs loaded at start-up, as decimal texts, for the language change to put back.

#include <array>
#include <bitset>
#include <string>

#include "settings/record.h"

namespace tolvane::settings {

struct StartupSnapshot {
    // One text per field; empty until the restore keeps it. The language and the media choice
    // are never kept.
    std::array<std::string, FieldCount> texts{};

    // Keeps the texts of the fields first to last of a loaded record.
    void keep(const SettingsRecord& record, Field first, Field last);

    bool holds(Field f) const { return kept_[f]; }
    bool empty() const { return kept_.none(); }
    const std::string& operator[](Field f) const { return texts[f]; }

private:
    std::bitset<FieldCount> kept_;
};

}  // namespace tolvane::settings
