#include "cli/decimal.h"

#include <string>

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
    return (digits * factor + divisor - 1) / divisor;
}

std::optional<Decimal> readDecimal(std::string_view text, std::string_view separators) {
    Decimal number;
    bool separatorSeen = false, digitSeen = false;
    int significant = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digitSeen = true;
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

std::string toString(Wide value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string digits;
    for (; value != 0; value /= 10) {
        const int digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    }
    return negative ? "-" + digits : digits;
}

}  // namespace tolvane::cli
