#pragma once

// The inputs loaded at start-up, as decimal texts, for the language change to put back.

#include <array>
#include <string>

#include "settings/record.h"

namespace tolvane::settings {

struct StartupSnapshot {
    // One text per field; the language and the media choice are not kept. All empty until set.
    std::array<std::string, FieldCount> texts{};
    bool set = false;

    static StartupSnapshot of(const SettingsRecord& record);
    const std::string& operator[](Field f) const { return texts[f]; }
};

}  // namespace tolvane::settings
