#pragma once

// The captions that follow the interface language, in the order they are applied.

#include <array>
#include <optional>
#include <string_view>

namespace tolvane::lang {

enum class Language { Russian = 0, English = 1 };

struct CaptionRow {
    std::string_view control;
    std::string_view russian;  // UTF-8
    std::string_view english;

    std::string_view text(Language language) const {
        return language == Language::Russian ? russian : english;
    }
};

extern const std::array<CaptionRow, 24> CaptionTable;

// The language of a LangBox position: 0 Russian, 1 English, none otherwise.
std::optional<Language> languageAt(int position);

}  // namespace tolvane::lang
