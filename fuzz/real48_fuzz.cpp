// The six-byte real: 40 significant bits, nearest value, its range and its two errors.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "calc/numbers.h"
#include "calc/real48.h"
#include "fuzz_check.h"

using namespace tolvane::calc;
using fuzzcheck::require;

namespace {

// Ten or more bytes make one Extended; the rule checks either a finite result or one of two
// messages.
void real48Rule(const std::uint8_t* data, std::size_t size) {
    if (size < 10) return;
    const Extended value = fuzzcheck::canonicalExtended(data);
    // 2^127 and 2^-128 bound the magnitudes a finite result may have.
    const Extended top = std::ldexp(Extended{1}, 127);
    const Extended bottom = std::ldexp(Extended{1}, -128);
    try {
        const Extended r = Real48::round(value).value();
        require(!std::isnan(value), "accepted NaN");
        if (std::fabs(value) < bottom) {
            require(r == 0, "tiny value not zero");
            return;
        }
        require(std::fabs(r) < top && std::fabs(r) >= bottom, "out of range");
        int e = 0;
        const Extended m = std::frexp(std::fabs(r), &e);
        // frexp puts m in [0.5, 1); for r = 3, m = 0.75 and e = 2, and 0.75·2^40 is whole, so r
        // fits in 40 bits.
        const Extended scaled = std::ldexp(m, 40);
        require(scaled == std::floor(scaled), "more than 40 significant bits");
        // A 40-bit significand has a unit of 2^(e−40) in the last place; half of it is 2^(e−41),
        // 2^−39 for r = 3.
        const Extended halfUlp = std::ldexp(Extended{1}, e - 41);
        require(std::fabs(r - value) <= halfUlp, "not the nearest");
    } catch (const tolvane::Error& e) {
        const std::string m = e.what();
        if (std::isnan(value)) {
            require(m == "Invalid floating point operation", "NaN gave " + m);
        } else {
            require(m == "Floating point overflow", "unexpected error " + m);
            // The largest 40-bit value below 2^127 is 2^127 − 2^87; from the midpoint 2^127 − 2^86
            // upward the nearest value is 2^127 itself, out of range.
            require(std::fabs(value) >= top * (1 - std::ldexp(Extended{1}, -41)),
                    "overflow below the top");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    real48Rule(data, size);
    return 0;
}
