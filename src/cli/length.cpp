#include "cli/length.h"

#include <array>
#include <string>

#include "base/error.h"
#include "calc/numbers.h"
#include "cli/decimal.h"

namespace tolvane::cli {
namespace {

// Characters the integer text trims at both ends: every code up to the blank.
bool trimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
    return text;
}

// The separators a fraction of a second may follow: the full stop, as ffprobe and every other
// tool writes a duration, and the locale's.
std::string separators(char decimalSeparator) { return {'.', decimalSeparator}; }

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

Length timeLength(std::string_view time, char decimalSeparator) {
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

    // The seconds, and after them a fraction of one.
    std::string_view secondsField = fields[count - 1];
    Wide fraction = 0;
    const std::size_t point = secondsField.find_first_of(separators(decimalSeparator));
    if (point != std::string_view::npos) {
        const std::string_view digits = secondsField.substr(point + 1);
        const auto read = readDecimal(digits, "");
        if (digits.empty() || digits.size() > 24 || !read) invalidTime(time);
        fraction =
            Decimal{read->digits, static_cast<int>(digits.size())}.timesCeil(Length::perSecond);
        secondsField = secondsField.substr(0, point);
    }

    std::int64_t hours = 0, minutes = 0, seconds = 0;
    const bool withHours = count == 3;
    if ((withHours && !readField(fields[0], 1, 0, longestSeconds / 3600 + 1, hours)) ||
        !readField(fields[count - 2], 1, withHours ? 2 : 0,
                   withHours ? 60 : longestSeconds / 60 + 1, minutes) ||
        !readField(secondsField, 2, 2, 60, seconds))
        invalidTime(time);
    const Length total{Wide{hours * 3600 + minutes * 60 + seconds} * Length::perSecond + fraction};
    if (total.wholeSeconds() > longestSeconds) invalidTime(time);
    return total;
}

}  // namespace

std::int64_t Length::wholeSeconds() const {
    // Rounded up: toward the larger length, whatever the sign.
    const Wide whole = nanoseconds / perSecond;
    return static_cast<std::int64_t>(whole + (nanoseconds > whole * perSecond ? 1 : 0));
}

Length readLength(std::string_view text, char decimalSeparator) {
    const std::string_view length = trim(text);
    if (length.find(':') != std::string_view::npos) return timeLength(length, decimalSeparator);
    // A number with a fraction is no number of minutes, which are whole; most likely it is the
    // seconds of a tool such as ffprobe.
    if (length.find_first_of(separators(decimalSeparator)) != std::string_view::npos &&
        readDecimal(length, separators(decimalSeparator))) {
        throw Error("'" + std::string(length) +
                    "' is no number of minutes, which are whole; a length in seconds goes with "
                    "--seconds " +
                    std::string(length));
    }
    return {Wide{calc::parseInteger(text)} * 60 * Length::perSecond};
}

Length readSeconds(std::string_view text, char decimalSeparator) {
    const std::string_view seconds = trim(text);
    const auto read = readDecimal(seconds, separators(decimalSeparator));
    const Length length{read ? read->timesCeil(Length::perSecond) : 0};
    if (!read || length.wholeSeconds() > longestSeconds)
        throw Error("'" + std::string(seconds) + "' is no number of seconds (such as 95 or 95" +
                    decimalSeparator + "5)");
    return length;
}

std::int64_t lengthSeconds(std::string_view text, char decimalSeparator) {
    return readLength(text, decimalSeparator).wholeSeconds();
}

std::int64_t secondsValue(std::string_view text, char decimalSeparator) {
    return readSeconds(text, decimalSeparator).wholeSeconds();
}

}  // namespace tolvane::cli
