#include "calc/real48.h"

#include <cmath>

namespace tolvane::calc {

Extended Real48::roundValue(Extended value) {
    if (std::isnan(value)) throw Error(messages::invalidOperation);
    if (std::isinf(value)) throw Error(messages::overflow);
    const Extended magnitude = std::fabs(value);
    if (magnitude < std::ldexp(Extended{1}, minExponent)) return 0;

    // magnitude = m * 2^e with m in [0.5, 1); m * 2^40 has 40 integer bits and at most 24
    // fraction bits, so adding a half and flooring is exact and rounds halves away from zero.
    int e = 0;
    const Extended m = std::frexp(magnitude, &e);
    const Extended significand = std::floor(std::ldexp(m, significandBits) + 0.5L);
    const Extended rounded = std::ldexp(significand, e - significandBits);
    if (rounded >= std::ldexp(Extended{1}, maxExponent)) throw Error(messages::overflow);
    return value < 0 ? -rounded : rounded;
}

}  // namespace tolvane::calc
