/*
 * Reads digit texts into a Decimal, digits over a power of ten, and multiplies one by a whole
 * factor, dividing by 10^scale only once so that the result is rounded down or up just at the end.
 */
#include "cli/decimal.h"

namespace tolvane::cli {
namespace {

// So that the digits times any factor the commands use (at most 2^40) stay far inside 128 bits.
constexpr int mostDigits = 24;

Wide powerOfTen(int exponent) {
    Wide power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
}

}  // namespace

Wide Decimal::timesFloor(Wide factor) const { return digits * factor / powerOfTen(scale); }

Wide Decimal::timesCeil(Wide factor) const {
    const Wide divisor = powerOfTen(scale);
    // Adding divisor - 1 before dividing rounds up: "1.5" is digits 15, scale 1, and times 1 gives
    // (15 + 9) / 10 = 2.
    return (digits * factor + divisor - 1) / divisor;
}

std::optional<Decimal> readDecimal(std::string_view text, std::string_view separators) {
    Decimal number;
    bool separatorSeen = false, digitSeen = false;
    int significant = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digitSeen = true;
            // Leading zeros before the separator are skipped and not counted; zeros after it count
            // and raise the scale, so "0.05" gives digits 5, scale 2.
            if (number.digits == 0 && c == '0' && !separatorSeen) continue;
            if (++significant > mostDigits) return std::nullopt;
            number.digits = number.digits * 10 + (c - '0');
            if (separatorSeen) ++number.scale;
        } else if (!separatorSeen && separators.find(c) != std::string_view::npos) {
            separatorSeen = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digitSeen) return std::nullopt;
    return number;
}

}  // namespace tolvane::cli
