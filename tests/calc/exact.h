#pragma once

// Exact arithmetic on the values of long doubles, independent of the C library's conversions:
// a long double is M * 2^E with a 64-bit M, and its decimal expansion is finite.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace exact {

// An unsigned big integer in base 10^9, least significant limb first.
class Decimal {
public:
    explicit Decimal(std::uint64_t v) {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(v % base));
            v /= base;
        } while (v != 0);
    }
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t x = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(x % base);
            carry = x / base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }
    std::string digits() const {
        std::string s = std::to_string(limbs_.back());
        for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
            std::string part = std::to_string(*it);
            s += std::string(9 - part.size(), '0') + part;
        }
        return s;
    }

private:
    static constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

// |v| for a finite non-zero v as a digit string without leading zeros and the power of ten of its
// first digit: v = 0.d1d2d3... * 10^(exponent + 1).
struct Expansion {
    std::string digits;
    int exponent;  // scientific exponent of the first digit
};

inline Expansion expand(long double v) {
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e);  // m in [0.5, 1)
    auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    int binaryExponent = e - 64;
    while ((significand & 1) == 0) {
        significand >>= 1;
        ++binaryExponent;
    }
    Decimal d(significand);
    int decimalShift = 0;  // value = d * 10^decimalShift
    auto power = [&d](std::uint32_t base, int count, int chunk, std::uint32_t chunkFactor) {
        for (; count >= chunk; count -= chunk) d.multiply(chunkFactor);
        for (; count > 0; --count) d.multiply(base);
    };
    if (binaryExponent >= 0) {
        power(2, binaryExponent, 29, 1u << 29);
    } else {
        power(5, -binaryExponent, 13, 1220703125u);  // 5^13
        decimalShift = binaryExponent;
    }
    std::string digits = d.digits();
    const int exponent = static_cast<int>(digits.size()) - 1 + decimalShift;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// Rounds a digit string to n digits; ties go to even when halfEven, else away from zero.
// Returns true when the rounding carried into a new leading digit.
inline bool roundDigits(std::string& digits, std::size_t n, bool halfEven) {
    if (digits.size() <= n) return false;
    const char first = digits[n];
    const bool tail = digits.find_first_not_of('0', n + 1) != std::string::npos;
    bool up = first > '5' || (first == '5' && (tail || !halfEven));
    if (first == '5' && !tail && halfEven) up = ((digits[n - 1] - '0') % 2) == 1;
    digits.resize(n);
    if (!up) return false;
    for (std::size_t i = n; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    return true;
}

}  // namespace exact
