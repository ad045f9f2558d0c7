#include "cli/size.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "calc/numbers.h"

namespace tolvane::cli {
namespace {

struct Unit {
    std::string_view name;
    Wide bytes;
};

// Case matters: "Mb" would be megabits and "mB" millibytes, so only the units' own spelling is
// taken.
constexpr Wide kibi = 1024;
constexpr Unit units[] = {
    {"B", 1},
    {"kB", 1000},
    {"MB", 1000 * 1000},
    {"GB", 1000 * 1000 * 1000},
    {"TB", Wide{1000} * 1000 * 1000 * 1000},
    {"KiB", kibi},
    {"MiB", kibi* kibi},
    {"GiB", kibi* kibi* kibi},
    {"TiB", kibi* kibi* kibi* kibi},
};

bool blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

[[noreturn]] void noSize(std::string_view text, char decimalSeparator) {
    const std::string fraction{'9', decimalSeparator, '5'};
    throw Error("'" + std::string(text) +
                "' is no size: a number of MB of 1024 x 1024 bytes, as the window counts (700, " +
                fraction +
                "), or a number with its unit, one of B, kB, MB, GB, TB, KiB, MiB, GiB, " +
                "TiB (8MB, 4" + decimalSeparator + "7GB, 700MiB, 8000000B)");
}

// Whether the text is written as the window's integer text is: a sign and decimal digits, or "$"
// and hexadecimal ones.
bool integerText(std::string_view text) {
    const bool hex = text.starts_with('$');
    if (hex || text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() && std::ranges::all_of(text, [hex](char c) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

}  // namespace

Size readSize(std::string_view text, char decimalSeparator) {
    const std::string_view size = trim(text);
    if (integerText(size)) {
        try {
            const std::int32_t megabytes = calc::parseInteger(text);
            return {megabytes, Wide{megabytes} * kibi * kibi};
        } catch (const Error&) {
            // Beyond 32 bits, which the window cannot hold: read as a number of MB below.
        }
    }
    const std::size_t end =
        std::ranges::find_if(size,
                             [decimalSeparator](char c) {
                                 return !(c >= '0' && c <= '9') && c != decimalSeparator;
                             }) -
        size.begin();
    const auto number = readDecimal(size.substr(0, end), std::string_view(&decimalSeparator, 1));
    const std::string_view unitName = trim(size.substr(end));
    const auto unit = std::ranges::find(units, unitName.empty() ? "MiB" : unitName, &Unit::name);
    if (!number || unit == std::end(units)) noSize(size, decimalSeparator);
    return {std::nullopt, number->timesFloor(unit->bytes)};
}

}  // namespace tolvane::cli
