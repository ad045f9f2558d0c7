#pragma once

// Numbers the commands read beyond the window's integer and floating texts: lengths in seconds,
// sizes with a fraction, the sides of a ratio and frame rates. Each is kept exactly, as its digits
// over a power of ten, so that rounding happens once, in the direction the quantity needs.

#include <optional>
#include <string_view>

namespace tolvane::cli {

// 128-bit integers: products of sizes, lengths and rates that 64 bits cannot hold.
__extension__ using Wide = __int128;

// digits / 10^scale.
struct Decimal {
    Wide digits = 0;
    int scale = 0;

    // The value times `factor`, rounded down or up to a whole number.
    Wide timesFloor(Wide factor) const;
    Wide timesCeil(Wide factor) const;
    bool isZero() const { return digits == 0; }
};

// Digits with at most one decimal separator among them, one of `separators`, and a digit on at
// least one side of it ("95", "95.000000", ".5", "5."); no sign, no exponent, nothing around. At
// most 24 digits, leading zeros aside. No value otherwise.
std::optional<Decimal> readDecimal(std::string_view text, std::string_view separators);

}  // namespace tolvane::cli
