#include "cli/length.h"

#include <array>
#include <string>

#include "base/error.h"
#include "calc/numbers.h"

namespace tolvane::cli {
namespace {

// Characters the integer text trims at both ends: every code up to the blank.
bool trimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
    return text;
}

// A time is no longer than the longest length in minutes, so that both forms reach the same
// lengths and every product of a length stays far inside 64 bits.
constexpr std::int64_t longestSeconds = std::int64_t{2147483647} * 60;

[[noreturn]] void invalidTime(std::string_view text) {
    throw Error("'" + std::string(text) + "' is not a valid time ([H:]MM:SS)");
}

// Digits only, between `fewest` and `most` of them (any number when `most` is 0), and a value
// below `limit`.
bool readField(std::string_view field, std::size_t fewest, std::size_t most, std::int64_t limit,
               std::int64_t& value) {
    if (field.size() < fewest || (most != 0 && field.size() > most)) return false;
    value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value >= limit) return false;
    }
    return true;
}

std::int64_t timeSeconds(std::string_view time) {
    std::array<std::string_view, 3> fields{};
    std::size_t count = 0;
    for (std::string_view rest = time;;) {
        if (count == fields.size()) invalidTime(time);
        const std::size_t colon = rest.find(':');
        fields[count++] = rest.substr(0, colon);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (count < 2) invalidTime(time);

    std::int64_t hours = 0, minutes = 0, seconds = 0;
    const bool withHours = count == 3;
    if ((withHours && !readField(fields[0], 1, 0, longestSeconds / 3600 + 1, hours)) ||
        !readField(fields[count - 2], 1, 2, 60, minutes) ||
        !readField(fields[count - 1], 2, 2, 60, seconds))
        invalidTime(time);
    const std::int64_t total = hours * 3600 + minutes * 60 + seconds;
    if (total > longestSeconds) invalidTime(time);
    return total;
}

}  // namespace

std::int64_t lengthSeconds(std::string_view text) {
    const std::string_view time = trim(text);
    if (time.find(':') != std::string_view::npos) return timeSeconds(time);
    return std::int64_t{calc::parseInteger(text)} * 60;
}

}  // namespace tolvane::cli
