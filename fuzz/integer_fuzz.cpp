// The integer text rule: exact value or the exact message.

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

std::string trimControls(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
    return std::string(t);
}

void integerRule(std::string_view text) {
    const std::string trimmed = trimControls(text);
    try {
        const std::int32_t value = parseInteger(text);
        // An independent reading: decimal through strtoll, hexadecimal through strtoull.
        require(!trimmed.empty(), "accepted an empty text");
        long long want = 0;
        errno = 0;
        char* end = nullptr;
        if (trimmed[0] == '$') {
            want = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(std::strtoull(trimmed.c_str() + 1, &end, 16)));
        } else {
            want = std::strtoll(trimmed.c_str(), &end, 10);
        }
        require(errno == 0 && *end == '\0', "accepted text the C library rejects: " + trimmed);
        require(want == value, "wrong value for " + trimmed);
    } catch (const tolvane::Error& e) {
        // what() ends at the first NUL of the text, as the error box would.
        const std::string want = "'" + trimmed + "' is not a valid integer value";
        require(std::string(e.what()) == want.c_str(), std::string("wrong message: ") + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    integerRule(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
