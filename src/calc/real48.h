#pragma once

// The six-byte real in which intermediate values are kept: a 40-bit significand, magnitudes from
// 2^-128 to just under 2^127. Only its precision, range and rounding matter, never its bytes, so it
// is held as an Extended that is always exactly representable in the six-byte format.

#include "calc/numbers.h"

namespace tolvane::calc {

class Real48 {
public:
    constexpr Real48() = default;
    // Rounds like round() below.
    explicit Real48(Extended value) : value_(roundValue(value)) {}

    // Significand rounded to 40 bits, halves away from zero; a magnitude below 2^-128 becomes
    // zero; a magnitude of 2^127 or more (after rounding) throws "Floating point overflow"; a NaN
    // throws "Invalid floating point operation".
    static Real48 round(Extended value) { return Real48(value); }

    // Reading back is exact.
    constexpr Extended value() const { return value_; }
    constexpr bool isZero() const { return value_ == 0; }

    friend constexpr bool operator==(Real48 a, Real48 b) { return a.value_ == b.value_; }

    static constexpr int significandBits = 40;
    static constexpr int minExponent = -128;  // smallest magnitude 2^-128
    static constexpr int maxExponent = 127;   // magnitudes stay below 2^127

private:
    static Extended roundValue(Extended value);
    Extended value_ = 0;
};

}  // namespace tolvane::calc
