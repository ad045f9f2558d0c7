#include "front/locale_separator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <tuple>

namespace tolvane::front {
namespace {

struct LocaleCode {
    std::string_view code;
    std::uint16_t id;
};

struct LanguageScript {
    std::uint16_t language, script;
};

// A language, a script (0: none named; otherScript: one none of the language's locales uses) and a
// territory (0: none named).
struct Combination {
    std::uint16_t language, script, territory;
    friend auto operator<=>(const Combination&, const Combination&) = default;
};

struct SeparatorException {
    Combination where;
    char separator;
};

constexpr std::uint16_t otherScript = 0xffff;

#include "locale_table.inc"

template <typename T, std::size_t N>
constexpr bool sorted(const T (&list)[N], auto key) {
    return std::ranges::is_sorted(list, {}, key);
}
static_assert(sorted(languageCodes, &LocaleCode::code) && sorted(scriptCodes, &LocaleCode::code) &&
              sorted(territoryCodes, &LocaleCode::code));
static_assert(std::ranges::is_sorted(commaLanguages));
static_assert(sorted(exceptions, &SeparatorException::where));

std::uint16_t find(std::span<const LocaleCode> codes, std::string_view code) {
    const auto found = std::ranges::lower_bound(codes, code, {}, &LocaleCode::code);
    return found != codes.end() && found->code == code ? found->id : 0;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isTagCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSeparator(char c) { return c == '_' || c == '-' || c == '.' || c == '@'; }

// A code as Qt compares it: three characters at most, in the case the table keeps it.
bool normalised(std::string_view tag, char (*change)(char), std::array<char, 3>& buffer,
                std::string_view& code) {
    if (tag.size() > buffer.size()) return false;
    std::ranges::transform(tag, buffer.begin(), change);
    code = std::string_view(buffer.data(), tag.size());
    return true;
}

struct Parts {
    std::string_view language, script, territory;
};

// Qt's reading of a name: tags of ASCII letters and digits between "_", "-", "." and "@"; the
// first, of two or three characters, is the language; a second that is a script as Qt spells it
// is the script, and the next the territory, else the second is the territory; the rest is
// ignored, and so is everything from the first tag that is not one. False when there is no
// language.
bool split(std::string_view name, Parts& parts) {
    enum class State { language, script, territory, done } state = State::language;
    while (!name.empty() && state != State::done) {
        const std::size_t end = std::ranges::find_if(name, isSeparator) - name.begin();
        const std::string_view tag = name.substr(0, end);
        if (tag.empty() || !std::ranges::all_of(tag, isTagCharacter)) break;
        name.remove_prefix(tag.size());
        const bool more = !name.empty();
        if (more) name.remove_prefix(1);
        switch (state) {
            case State::language:
                if (tag.size() != 2 && tag.size() != 3) return false;
                parts.language = tag;
                state = more ? State::script : State::done;
                break;
            case State::script:
                if (find(scriptCodes, tag) != 0) {
                    parts.script = tag;
                    state = more ? State::territory : State::done;
                    break;
                }
                [[fallthrough]];
            case State::territory:
                parts.territory = tag;
                state = State::done;
                break;
            case State::done:
                break;
        }
    }
    return state != State::language;
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, upper, upper);
}

}  // namespace

char decimalSeparatorForLocale(std::string_view name) {
    if (name == "C") return '.';
    Parts parts;
    if (!split(name, parts)) return '.';
    if (posixTerritoryIsC && caseInsensitiveEqual(parts.territory, "POSIX")) return '.';

    std::array<char, 3> buffer{};
    std::string_view code;
    if (!normalised(parts.language, lower, buffer, code)) return '.';
    const std::uint16_t language = find(languageCodes, code);
    if (language == 0) return '.';

    std::uint16_t script = find(scriptCodes, parts.script);
    if (script != 0 && !std::ranges::binary_search(ownScripts, std::tuple{language, script}, {},
                                                   [](const LanguageScript& s) {
                                                       return std::tuple{s.language, s.script};
                                                   }))
        script = otherScript;
    std::uint16_t territory = 0;
    if (normalised(parts.territory, upper, buffer, code)) territory = find(territoryCodes, code);

    const Combination where{language, script, territory};
    const auto exception =
        std::ranges::lower_bound(exceptions, where, {}, &SeparatorException::where);
    if (exception != std::end(exceptions) && exception->where == where) return exception->separator;
    return std::ranges::binary_search(commaLanguages, language) ? ',' : '.';
}

std::string_view numericLocaleName(const char* lcAll, const char* lcNumeric, const char* lang) {
    for (const char* name : {lcAll, lcNumeric, lang}) {
        if (name != nullptr && *name != '\0') return name;
    }
    return "C";
}

char environmentDecimalSeparator() {
    return decimalSeparatorForLocale(
        numericLocaleName(std::getenv("LC_ALL"), std::getenv("LC_NUMERIC"), std::getenv("LANG")));
}

}  // namespace tolvane::front
