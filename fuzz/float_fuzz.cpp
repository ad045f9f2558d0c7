// The floating text rule: accepted texts read as the C library reads them; others get the message.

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

void floatRule(std::string_view input) {
    if (input.empty()) return;
    const char separator = (input[0] & 1) ? ',' : '.';
    const std::string_view text = input.substr(1);
    try {
        const Extended value = parseFloat(text, separator);
        require(std::isfinite(value), "non-finite value");
        // The C library (C locale) must read the same value wherever it reads the whole text.
        std::string c(text);
        for (char& ch : c)
            if (ch == separator) ch = '.';
        require(c.find_first_not_of(" +-.0123456789eE") == std::string::npos,
                "accepted unexpected characters: " + c);
        const auto first = c.find_first_not_of(' ');
        const auto last = c.find_last_not_of(' ');
        const std::string core = c.substr(first, last - first + 1);
        char* end = nullptr;
        errno = 0;
        const long double want = std::strtold(core.c_str(), &end);
        if (*end == '\0' && errno == 0 && std::isnormal(want))
            require(want == value, "value differs from the C library for " + core);
    } catch (const tolvane::Error& e) {
        // what() ends at the first NUL of the text, as the error box would.
        const std::string want = "'" + std::string(text) + "' is not a valid floating point value";
        require(std::string(e.what()) == want.c_str(), std::string("wrong message: ") + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    floatRule(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
