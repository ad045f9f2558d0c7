#pragma once

// What every fuzz target checks besides "no crash": a failure is only ever a tolvane::Error with
// one of the program's own messages, and a broken property stops the run with a clear report.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error.h"

#include <cstdint>
#include <cstring>

namespace fuzzcheck {

// An 80-bit extended value from ten bytes, always in canonical form: the explicit integer bit is
// set exactly when the exponent is not zero, as arithmetic would leave it. (Unnormals and
// pseudo-denormals never come out of a computation.)
inline long double canonicalExtended(const std::uint8_t* bytes) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, bytes, 10);
    const bool exponentZero = raw[8] == 0 && (raw[9] & 0x7F) == 0;
    raw[7] = static_cast<unsigned char>(exponentZero ? raw[7] & 0x7F : raw[7] | 0x80);
    long double value = 0;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "property violated: %s\n", what.c_str());
    std::abort();
}

inline void require(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// The messages the program can show; texts that carry an input are matched by their form.
inline bool isSystemMessage(std::string_view m) {
    static constexpr std::string_view fixed[] = {
        "Floating point division by zero",
        "Floating point overflow",
        "Invalid floating point operation",
        "File not found",
        "Invalid filename",
        "Too many open files",
        "File access denied",
        "Read beyond end of file",
        "Disk full",
    };
    for (auto f : fixed)
        if (m == f) return true;
    auto quoted = [&](std::string_view tail) {
        return m.size() >= tail.size() + 1 && m.front() == '\'' && m.ends_with(tail);
    };
    if (quoted("' is not a valid integer value")) return true;
    if (quoted("' is not a valid floating point value")) return true;
    return m.starts_with("I/O error ");
}

}  // namespace fuzzcheck
