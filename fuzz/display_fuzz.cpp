// The number display: at most 15 significant digits, and it reads back within its precision.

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

// Counts the digits of the part before any 'E', leading zeros dropped and trailing ones kept:
// "0.00120E5" gives "000120", then "120", so 3; an all-zero mantissa erases to nothing and gives
// 0.
int significantDigits(const std::string& shown) {
    std::string mantissa = shown.substr(0, shown.find('E'));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    digits.erase(0, digits.find_first_not_of('0'));
    return static_cast<int>(digits.size());
}

// Takes ten bytes as the value and the low bit of the eleventh as the separator, so shorter inputs
// are skipped.
void displayRule(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return;
    const Extended value = fuzzcheck::canonicalExtended(data);
    const char separator = (data[10] & 1) ? ',' : '.';
    try {
        const std::string shown = formatNumber(value, separator);
        require(std::isfinite(value), "displayed a non-finite value");
        require(significantDigits(shown) <= 15, "more than 15 digits: " + shown);
        const Extended back = parseFloat(shown, separator);
        // The allowed error is relative: for 1.0 the read-back may be off by 5.1e-15, and for 0 it
        // must be exact.
        require(std::fabs(back - value) <= std::fabs(value) * 5.1e-15L,
                "reads back too far off: " + shown);
    } catch (const tolvane::Error& e) {
        const std::string m = e.what();
        // A finite value that throws fails here, since only NaN and infinity have an accepted
        // message.
        require(std::isnan(value) ? m == "Invalid floating point operation"
                                  : std::isinf(value) && m == "Floating point overflow",
                "unexpected error: " + m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    displayRule(data, size);
    return 0;
}
