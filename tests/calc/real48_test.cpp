/*
 * Checks Real48::round, which keeps a value's significand to 40 bits with halves rounded away from
 * zero, flushes magnitudes below 2^-128 to zero, and throws Error for values that round to 2^127
 * or more and for NaN. Fixed cases pin each boundary. A sweep of seeded random values then
 * compares round with a reference that rounds the integer significand directly.
 */
#include "calc/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using tolvane::Error;
using tolvane::calc::Extended;
using tolvane::calc::Real48;

// The message of the Error that round throws for v, or "(no error)" when it returns, so a test can
// compare either outcome as a string.
std::string errorOf(Extended v) {
    try {
        Real48::round(v);
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

Extended pow2(int e) { return std::ldexp(Extended{1}, e); }

TEST(Real48, RoundsTheSignificandToFortyBitsHalvesAwayFromZero) {
    struct Case {
        Extended in, out;
    };
    // 123456789012345 lies between 2^46 and 2^47, so 40 bits reach down to 2^7 = 128; the largest
    // value is the 40 bits from 2^126 down to 2^87, all set.
    const Case cases[] = {
        {1, 1},
        {0, 0},
        {1 + pow2(-40), 1 + pow2(-39)},  // exactly half: away from zero
        {-(1 + pow2(-40)), -(1 + pow2(-39))},
        {1 + pow2(-40) - pow2(-63), 1},  // just below half: down
        {1 + pow2(-39) + pow2(-40), 1 + pow2(-38)},
        {123456789012345.0L, 123456789012352.0L},  // nearest multiple of 128
        {pow2(-128), pow2(-128)},
        {pow2(-129), 0},
        {-pow2(-129), 0},
        {pow2(127) - pow2(87), pow2(127) - pow2(87)},  // largest value
    };
    for (const auto& c : cases) EXPECT_EQ(Real48::round(c.in).value(), c.out) << (double)c.in;
}

TEST(Real48, RefusesValuesOutOfRange) {
    EXPECT_EQ(errorOf(pow2(127)), "Floating point overflow");
    EXPECT_EQ(errorOf(-pow2(127)), "Floating point overflow");
    EXPECT_EQ(errorOf(pow2(127) - pow2(86)), "Floating point overflow");  // rounds up to 2^127
    EXPECT_EQ(errorOf(1e300L), "Floating point overflow");
    EXPECT_EQ(errorOf(INFINITY), "Floating point overflow");
    EXPECT_EQ(errorOf(NAN), "Invalid floating point operation");
}

// The same rounding done on the integer significand, without any floating-point step.
Extended reference(Extended v) {
    int e = 0;
    // frexp gives m in [0.5, 1); scaling by 2^64 puts its leading bit at bit 63, so shifting off
    // 24 bits keeps 40, and low bits of 0x800000 or more, half or above, round the magnitude up.
    const Extended m = std::frexp(std::fabs(v), &e);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    std::uint64_t kept = significand >> 24;
    if ((significand & 0xFFFFFF) >= 0x800000) ++kept;
    // kept stands for m × 2^40, so its value is kept × 2^(e - 40); a carry up to 2^40 still gives
    // exactly 2^e.
    const Extended r = std::ldexp(static_cast<Extended>(kept), e - 40);
    return v < 0 ? -r : r;
}

TEST(Real48, AgreesWithIntegerRoundingOnRandomValues) {
    // A fixed seed, so every run checks the same values and a failure repeats.
    std::mt19937_64 rng(48);
    for (int i = 0; i < 100000; ++i) {
        const auto significand = rng() | (std::uint64_t{1} << 63);
        const int exponent = static_cast<int>(rng() % 250) - 190;
        Extended v = std::ldexp(static_cast<Extended>(significand), exponent);
        if (rng() & 1) v = -v;
        const Extended want = reference(v);
        if (std::fabs(v) < pow2(-128)) {
            ASSERT_EQ(Real48::round(v).value(), 0);
        } else if (std::fabs(want) >= pow2(127)) {
            ASSERT_EQ(errorOf(v), "Floating point overflow");
        } else {
            ASSERT_EQ(Real48::round(v).value(), want);
        }
    }
}

}  // namespace
