/*
 * Reads the integers and decimal numbers the user types, writes numbers back as text, and does the
 * arithmetic whose failures must reach the user. parseInteger takes a signed decimal or a '$'
 * hexadecimal that fits 32 bits. parseFloat takes a sign, digits around the given separator and an
 * optional exponent, and converts them through a form without a separator. formatNumber gives at
 * most 15 significant digits, plain or with an exponent. The checked operations turn a NaN, an
 * infinity or a zero divisor into an Error, so a bad result stops the computation instead of being
 * shown.
 */
#include "calc/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tolvane::calc {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything that is not a hexadecimal digit, which parseHex rejects.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every byte up to 32, the space and the control characters, is removed; the unsigned cast keeps
// bytes of multibyte characters, which would read as negative chars, from being taken for blanks.
std::string_view trimControls(std::string_view text) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The message quotes the text without its surrounding blanks, as parseInteger trimmed it.
[[noreturn]] void invalidInteger(std::string_view trimmed) {
    throw Error("'" + std::string(trimmed) + "' is not a valid integer value");
}

// Unlike the integer message, this quotes the text as typed, spaces included.
[[noreturn]] void invalidFloat(std::string_view asEntered) {
    throw Error("'" + std::string(asEntered) + "' is not a valid floating point value");
}

// Accumulates in 64 bits and stops at the first digit that takes the value past 32 bits, so
// leading zeros are allowed but "$100000000" fails; a bare "$" fails as empty.
std::int32_t parseHex(std::string_view digits, std::string_view trimmed) {
    if (digits.empty()) invalidInteger(trimmed);
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = hexValue(c);
        if (d < 0) invalidInteger(trimmed);
        value = value * 16 + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFu) invalidInteger(trimmed);
    }
    // The 32 bits are a two's-complement pattern: $FFFFFFFF is -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The power of ten of the leading non-zero digit, plus one: 540 gives 3, 0.05 gives -1.
long decimalMagnitude(std::string_view whole, std::string_view fraction, long exponent) {
    if (const auto i = whole.find_first_not_of('0'); i != std::string_view::npos)
        return static_cast<long>(whole.size() - i) + exponent;
    if (const auto j = fraction.find_first_not_of('0'); j != std::string_view::npos)
        return exponent - static_cast<long>(j);
    // No non-zero digit means the value is zero, which never counts as too large.
    return 0;
}

}  // namespace

std::int32_t parseInteger(std::string_view text) {
    const std::string_view trimmed = trimControls(text);
    std::string_view rest = trimmed;
    // A sign cannot come before the '$': "-$1" takes the decimal path and fails on the '$'.
    if (!rest.empty() && rest.front() == '$') return parseHex(rest.substr(1), trimmed);

    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // A sign alone, or empty text, is not a number.
    if (rest.empty()) invalidInteger(trimmed);

    constexpr std::int64_t limit = std::int64_t{1} << 31;  // magnitude of -2147483648
    std::int64_t magnitude = 0;
    for (char c : rest) {
        if (!isDigit(c)) invalidInteger(trimmed);
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so the 64-bit magnitude never goes beyond ten times 2^31 plus
        // 9 and cannot overflow.
        if (magnitude > limit) invalidInteger(trimmed);
    }
    // 2^31 is allowed only when negative: "-2147483648" reads, while "2147483648" fails.
    if (!negative && magnitude == limit) invalidInteger(trimmed);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Only spaces are trimmed here, not tabs or other control characters, which make the text invalid.
Extended parseFloat(std::string_view text, char decimalSeparator) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);

    auto next = [&rest] { return rest.empty() ? '\0' : rest.front(); };
    auto takeDigits = [&rest] {
        std::size_t n = 0;
        while (n < rest.size() && isDigit(rest[n])) ++n;
        std::string_view digits = rest.substr(0, n);
        rest.remove_prefix(n);
        return digits;
    };

    bool negative = false;
    if (next() == '+' || next() == '-') {
        negative = next() == '-';
        rest.remove_prefix(1);
    }
    const std::string_view whole = takeDigits();
    std::string_view fraction;
    bool separator = false;
    // The separator is only the one character passed in; any other, such as a '.' under a ','
    // separator, is left over and fails.
    if (!rest.empty() && rest.front() == decimalSeparator) {
        separator = true;
        rest.remove_prefix(1);
        fraction = takeDigits();
    }
    // A separator with no digits on either side still passes, so "." alone reads as zero; an
    // exponent letter without digits, as in "1E", reads as exponent zero.
    if (whole.empty() && fraction.empty() && !separator) invalidFloat(text);

    // The exponent digits are read while the exponent stays below 500, so "1E499", "1E500" and
    // "1E4999" read, while a digit after "1E500" is left over and makes the text invalid.
    long exponent = 0;
    if (next() == 'E' || next() == 'e') {
        rest.remove_prefix(1);
        bool negativeExponent = false;
        if (next() == '+' || next() == '-') {
            negativeExponent = next() == '-';
            rest.remove_prefix(1);
        }
        while (!rest.empty() && isDigit(rest.front()) && exponent < 500) {
            exponent = exponent * 10 + (rest.front() - '0');
            rest.remove_prefix(1);
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (!rest.empty()) invalidFloat(text);

    // Hand a normalised form to a correctly rounding conversion: the digits and a power of ten,
    // without a radix character, so that no locale can change its meaning.
    std::string normal;
    normal.reserve(whole.size() + fraction.size() + 24);
    normal.append(whole);
    normal.append(fraction);
    if (normal.empty()) normal = "0";
    normal += 'e';
    // The exponent shifts by the fraction length: "12.5E3" becomes "125e2", that is 12500.
    normal += std::to_string(exponent - static_cast<long>(fraction.size()));

    Extended value = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value,
                                           std::chars_format::scientific);
    // decimalMagnitude tells which side was passed: above zero the value overflowed, otherwise it
    // underflowed, so "1E4999" fails while "1E-4999" goes on.
    if (ec == std::errc::result_out_of_range) {
        // Too large is not a number this program can hold. Too small underflows silently: to the
        // nearest subnormal value, which from_chars does not give, or to zero.
        if (decimalMagnitude(whole, fraction, exponent) > 0) invalidFloat(text);
        // strtold gives the nearest subnormal value or zero for an underflow.
        value = std::strtold(normal.c_str(), nullptr);
        if (!std::isfinite(value)) value = 0;
    } else if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) {
        invalidFloat(text);
    }
    // The sign is applied after conversion, so "-0" gives a negative zero.
    return negative ? -value : value;
}

// A blank, a control, a non-ASCII symbol, a digit, a sign or an exponent letter would be read as
// part of the number by parseFloat, so such a symbol falls back to '.'; ',' is kept.
char decimalSeparatorFor(char32_t symbol) {
    const bool plain = symbol > U' ' && symbol < 0x7f && !isDigit(static_cast<char>(symbol)) &&
                       symbol != U'+' && symbol != U'-' && symbol != U'E' && symbol != U'e';
    return plain ? static_cast<char>(symbol) : '.';
}

std::string formatNumber(Extended value, char decimalSeparator) {
    // NaN and infinities throw before formatting, so every text produced is a finite number.
    value = checked(value);
    if (value == 0) return "0";

    // 18 significant digits, correctly rounded by the C library.
    char buffer[64];
    // One digit before the point and 17 after; the loop below keeps only the digits, skipping the
    // sign and the point, and reads the exponent that follows.
    std::snprintf(buffer, sizeof buffer, "%.17Le", value);
    std::string digits;
    int exponent = 0;
    for (const char* p = buffer; *p != '\0'; ++p) {
        if (isDigit(*p)) {
            digits += *p;
        } else if (*p == 'e' || *p == 'E') {
            exponent = std::atoi(p + 1);
            break;
        }
    }

    // Round the 18 digits to 15, halves away from zero.
    const bool roundUp = digits.size() > 15 && digits[15] >= '5';
    digits.resize(15);
    if (roundUp) {
        int i = 14;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // All 15 digits were nines: the leading '1' and the dropped last digit keep 15 digits,
            // and the exponent grows, so 0.9999999999999999 (16 nines) prints as "1".
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    const int before = exponent + 1;  // digits before the decimal point in plain notation
    // Plain notation covers exponents from -4 to 14: 0.0001 prints as "0.0001", 0.00001 as "1E-5"
    // and 1E15 as "1E15".
    if (before >= -3 && before <= 15) {
        // Example: 0.05 has exponent -2 and before -1, giving "0", the separator, one zero and
        // "5".
        if (before <= 0) {
            text += '0';
            text += decimalSeparator;
            text.append(static_cast<std::size_t>(-before), '0');
            text += digits;
        } else if (static_cast<int>(digits.size()) <= before) {
            text += digits;
            text.append(static_cast<std::size_t>(before) - digits.size(), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(before));
            text += decimalSeparator;
            text.append(digits, static_cast<std::size_t>(before));
        }
    } else {
        // The exponent is written without a plus sign or padding, as in "1.5E-7".
        text += digits[0];
        if (digits.size() > 1) {
            text += decimalSeparator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    }
    return text;
}

// The one check behind every operation below: NaN is an invalid operation, and either infinity is
// an overflow.
Extended checked(Extended result) {
    if (std::isnan(result)) throw Error(messages::invalidOperation);
    if (std::isinf(result)) throw Error(messages::overflow);
    return result;
}

Extended add(Extended a, Extended b) { return checked(a + b); }
Extended subtract(Extended a, Extended b) { return checked(a - b); }
Extended multiply(Extended a, Extended b) { return checked(a * b); }

Extended divide(Extended a, Extended b) {
    // Zero or NaN over zero is an invalid operation; any other value over zero, an infinite one
    // included, is division by zero.
    if (b == 0) {
        if (a == 0 || std::isnan(a)) throw Error(messages::invalidOperation);
        throw Error(messages::divisionByZero);
    }
    return checked(a / b);
}

std::int32_t truncate(Extended x) {
    // Anything that truncates into [-2^31, 2^31 - 1] lies strictly between these two bounds.
    constexpr Extended above = 2147483648.0L;
    constexpr Extended below = -2147483649.0L;
    // The negated test also refuses NaN, which fails every comparison; 2147483647.9 truncates to
    // 2147483647, while 2147483648 is refused.
    if (!(x > below && x < above)) throw Error(messages::invalidOperation);
    return static_cast<std::int32_t>(std::trunc(x));
}

Extended intPart(Extended x) { return std::trunc(x); }
// The fractional part keeps the sign of x: -2.5 gives -0.5. Neither function checks its argument.
Extended fracPart(Extended x) { return x - std::trunc(x); }

}  // namespace tolvane::calc
