/*
 * Maps a LangBox position to its caption language; positions other than 0 and 1 give none.
 */
#include "lang/captions.h"

namespace tolvane::lang {

std::optional<Language> languageAt(int position) {
    if (position == 0) return Language::Russian;
    if (position == 1) return Language::English;
    return std::nullopt;
}

}  // namespace tolvane::lang
