/*
 * Tests the integer and float text parsers, the number display and the checked arithmetic of
 * tolvane::calc. Each parse error is caught through errorOf and compared as its bare message. The
 * display is checked against exact decimal expansions from exact.h and by reading its text back.
 * The float parser is also checked against strtold. Random values come from fixed seeds, so every
 * run sees the same inputs.
 */
#include "calc/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <string>

#include "exact.h"

namespace {

using tolvane::Error;
using tolvane::calc::Extended;
using tolvane::calc::formatNumber;
using tolvane::calc::parseFloat;
using tolvane::calc::parseInteger;

// Runs f and returns the message of the Error it throws, or a marker text when it returns
// normally; exceptions of other types pass through.
template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

struct IntegerCase {
    const char* text;
    std::int32_t value;
};

// Characters at or below 32 are trimmed from both ends. Dollar hex takes up to 32 bits as two's
// complement, so "$FFFFFFFF" is -1 and "$80000000" is INT_MIN. Leading zeros never count against
// the range.
TEST(IntegerText, AcceptsDecimalAndDollarHexAfterTrimming) {
    const IntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t\r\n42\x01\x1f", 42},
        {"+7", 7},
        {"-7", -7},
        {"-0", 0},
        {"0007", 7},
        {"-000000000000000000002147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$2A", 42},
        {"$2a", 42},
        {" $ff ", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$0000000000000001", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << "text: " << c.text;
}

TEST(IntegerText, RejectsEverythingElseNamingTheTrimmedText) {
    const char* cases[] = {
        "",
        " ",
        "+",
        "-",
        "$",
        "$G",
        "-$10",
        "+$10",
        "1 2",
        "1.0",
        "1,000",
        "2147483648",
        "-2147483649",
        "$100000000",
        "abc",
        "0x10",
        "12a",
        ("\xc2\xa0"  // a no-break space; the escape would swallow the digit
         "5"),
        "4 2",
        "--1",
        "1e3",
    };
    for (const char* text : cases) {
        // The expected message quotes the text trimmed as the parser trims it, byte by byte at or
        // below 32; the no-break space's bytes are above 32, so they stay in the message.
        std::string trimmed = text;
        while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= 32)
            trimmed.erase(0, 1);
        while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32)
            trimmed.pop_back();
        EXPECT_EQ(errorOf([&] { parseInteger(text); }),
                  "'" + trimmed + "' is not a valid integer value")
            << "text: " << text;
    }
    EXPECT_EQ(errorOf([] { parseInteger("  abc\t"); }), "'abc' is not a valid integer value");
    EXPECT_EQ(errorOf([] { parseInteger("   "); }), "'' is not a valid integer value");
}

struct FloatCase {
    const char* text;
    char separator;
    Extended value;
};

// A lone separator, a missing fraction, or an exponent mark or sign without digits read as zero or
// as the digits before them. The separator is the one passed in, and magnitudes beyond double,
// such as 1E500, stay finite in Extended.
TEST(FloatText, AcceptsTheStatedForms) {
    const FloatCase cases[] = {
        {".", '.', 0},
        {"5.", '.', 5},
        {".5", '.', 0.5L},
        {"5E", '.', 5},
        {"5e+", '.', 5},
        {"5E-", '.', 5},
        {"5e3", '.', 5000},
        {"2.5E-1", '.', 0.25L},
        {"-2.5", '.', -2.5L},
        {"+2.5", '.', 2.5L},
        {"  1.5  ", '.', 1.5L},
        {"0001.500", '.', 1.5L},
        {"1,5", ',', 1.5L},
        {",5", ',', 0.5L},
        {"133.33", '.', 133.33L},
        {"1E499", '.', 1e499L},
        {"1E500", '.', 1e500L},
        {"1E-4000", '.', 1e-4000L},
        {"1E0000000000001", '.', 10},
        {"0.1", '.', 0.1L},
        {".E5", '.', 0},
        {"123456789012345678901234567890", '.', 123456789012345678901234567890.0L},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFloat(c.text, c.separator), c.value) << "text: " << c.text;
    }
    // Far below the smallest magnitude the value underflows to zero silently; between there and
    // the smallest normal value it is the nearest subnormal, so that a displayed subnormal reads
    // back as itself (found by fuzzing the display).
    EXPECT_EQ(parseFloat("1E-4999", '.'), 0);
    // 0x1234567 times 2^-16445 is a subnormal long double, and its displayed text must parse back
    // to exactly the same value.
    const Extended subnormal = std::ldexp(Extended{0x1234567}, -16445);
    EXPECT_EQ(parseFloat(formatNumber(subnormal, '.'), '.'), subnormal);
    EXPECT_GT(parseFloat("3.26701563559956E-4932", '.'), 3.267e-4932L);
    EXPECT_EQ(parseFloat("-.", '.'), 0);
}

// Unlike integers, the message quotes the text as entered. Tabs around the number are refused,
// although spaces are trimmed. The other separator, inner blanks, exponents out of range, and hex
// or named values are refused as well.
TEST(FloatText, RejectsEverythingElseNamingTheTextAsEntered) {
    const FloatCase cases[] = {
        {"", '.', 0},       {" ", '.', 0},      {"+", '.', 0},     {"-", '.', 0},
        {"E5", '.', 0},     {"1.E", ',', 0},    {"1.2.3", '.', 0}, {"1,5", '.', 0},
        {"1.5", ',', 0},    {"\t1", '.', 0},    {"1\t", '.', 0},   {"1 0", '.', 0},
        {"1E5000", '.', 0}, {"1E4999", '.', 0}, {"inf", '.', 0},   {"nan", '.', 0},
        {"0x1p3", '.', 0},  {"1_000", '.', 0},  {"1E1.5", '.', 0}, {"1,000.5", '.', 0},
        {"--1", '.', 0},    {"1e--1", '.', 0},  {" x ", '.', 0},   {"$10", '.', 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf([&] { parseFloat(c.text, c.separator); }),
                  std::string("'") + c.text + "' is not a valid floating point value")
            << "text: " << c.text;
    }
}

// Decimals with up to eight integer digits, up to six fraction digits and exponents from -60 to 59
// must give exactly strtold's value.
TEST(FloatText, AgreesWithTheCLibraryOnValidDecimals) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string text =
            std::to_string(rng() % 100000000) + "." + std::to_string(rng() % 1000000);
        text += "e" + std::to_string(static_cast<int>(rng() % 120) - 60);
        EXPECT_EQ(parseFloat(text, '.'), std::strtold(text.c_str(), nullptr)) << text;
    }
}

struct DisplayCase {
    Extended value;
    const char* text;
};

// At most 15 significant digits are shown, with trailing zeros dropped. The text is plain when the
// first digit's power of ten is -4 to 14, else scientific with 'E' and no plus sign or padding. So
// 999999999999999.5 rounds up to 1E15 and switches to scientific form.
TEST(NumberDisplay, LaysOutPlainAndScientific) {
    const DisplayCase cases[] = {
        {540, "540"},
        {1.0L / 3, "0.333333333333333"},
        {0.00009L, "9E-5"},
        {1e15L, "1E15"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {0, "0"},
        {-0.0L, "0"},
        {-2, "-2"},
        {0.0001L, "0.0001"},
        {0.05L, "0.05"},
        {999999999999999.0L, "999999999999999"},
        {999999999999999.5L, "1E15"},
        {6.25L, "6.25"},
        {0.000244140625L, "0.000244140625"},
        {3.0517578125e-5L, "3.0517578125E-5"},
        {9.5367431640625e-7L, "9.5367431640625E-7"},
        {1125899906842624.0L, "1.12589990684262E15"},
        {10240, "10240"},
        {-1e-20L, "-1E-20"},
        {LDBL_MAX, "1.18973149535723E4932"},
        {2.0L / 3, "0.666666666666667"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, '.'), c.text) << c.text;
    EXPECT_EQ(formatNumber(1.5L, ','), "1,5");
    EXPECT_EQ(formatNumber(-1.5e-5L, ','), "-1,5E-5");
}

// Infinity and NaN have no text, and each raises the same error the arithmetic gives for them.
TEST(NumberDisplay, RefusesValuesOutsideTheFormat) {
    EXPECT_EQ(errorOf([] { formatNumber(INFINITY, '.'); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { formatNumber(NAN, '.'); }), "Invalid floating point operation");
}

// Splits a display text back into its significant digits and the power of ten of the first one.
exact::Expansion splitDisplay(std::string text) {
    if (text[0] == '-') text.erase(0, 1);
    int exponent = 0;
    if (const auto e = text.find('E'); e != std::string::npos) {
        exponent = std::stoi(text.substr(e + 1));
        text.resize(e);
    }
    const auto point = text.find('.');
    std::string digits = text;
    int before = static_cast<int>(text.size());
    if (point != std::string::npos) {
        digits.erase(point, 1);
        before = static_cast<int>(point);
    }
    // For example, '0.0001' gives digits '00001' with before 1; the first non-zero digit is at 4,
    // so the exponent is 1 - 1 - 4 = -4 and the digits become '1'.
    const auto first = digits.find_first_not_of('0');
    exponent += before - 1 - static_cast<int>(first);
    digits.erase(0, first);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// The expected digits come from the exact expansion rounded twice: first to 18 digits half-even,
// then to 15 digits half away from zero. Each carry into a new leading digit raises the exponent,
// and the display must match the result of both steps.
TEST(NumberDisplay, MatchesExactDecimalRoundingOfRandomValues) {
    std::mt19937_64 rng(1234);
    // Mostly moderate magnitudes, with some at the ends of the format.
    std::uniform_int_distribution<int> moderate(-1200, 1200);
    std::uniform_int_distribution<int> extreme(-16440, 16380);
    for (int i = 0; i < 20000; ++i) {
        auto exponentOf = [&](auto& r) { return i % 50 == 0 ? extreme(r) : moderate(r); };
        // Setting the top bit gives a full 64-bit significand. Every fiftieth value takes an
        // exponent near the ends of the format, and zero or subnormal results are skipped.
        const auto significand = rng() | (std::uint64_t{1} << 63);
        const long double v = std::ldexp(static_cast<long double>(significand), exponentOf(rng));
        if (v == 0 || !std::isnormal(v)) continue;

        exact::Expansion want = exact::expand(v);
        if (exact::roundDigits(want.digits, 18, /*halfEven=*/true)) ++want.exponent;
        if (exact::roundDigits(want.digits, 15, /*halfEven=*/false)) ++want.exponent;
        while (want.digits.size() > 1 && want.digits.back() == '0') want.digits.pop_back();

        const std::string shown = formatNumber(v, '.');
        const exact::Expansion got = splitDisplay(shown);
        ASSERT_EQ(got.digits, want.digits) << shown;
        ASSERT_EQ(got.exponent, want.exponent) << shown;
        const bool plain = want.exponent >= -4 && want.exponent <= 14;
        ASSERT_EQ(shown.find('E') == std::string::npos, plain) << shown;
    }
}

// Values of magnitude below 1 are scaled by 2^-200 to 2^199, written with a comma, and read back;
// each must stay within 5e-15 relative, the reach of 15 digits.
TEST(NumberDisplay, ReadsBackWithinItsPrecision) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 5000; ++i) {
        const Extended v =
            std::ldexp(static_cast<Extended>(unit(rng)), static_cast<int>(rng() % 400) - 200);
        const Extended back = parseFloat(formatNumber(v, ','), ',');
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5e-15L) << formatNumber(v, '.');
    }
}

// Division of a non-zero value by zero, overflow and invalid operations each raise their own
// message, and 0/0 counts as invalid rather than as a division by zero.
TEST(FloatingArithmetic, ReportsTheThreeErrors) {
    using namespace tolvane::calc;
    EXPECT_EQ(errorOf([] { divide(1, 0); }), "Floating point division by zero");
    EXPECT_EQ(errorOf([] { divide(-1, 0); }), "Floating point division by zero");
    EXPECT_EQ(errorOf([] { divide(0, 0); }), "Invalid floating point operation");
    EXPECT_EQ(errorOf([] { multiply(LDBL_MAX, 2); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { add(LDBL_MAX, LDBL_MAX); }), "Floating point overflow");
    EXPECT_EQ(errorOf([] { subtract(INFINITY, INFINITY); }), "Invalid floating point operation");
    EXPECT_EQ(divide(1, 4), 0.25L);
    // Underflow and inexact results pass silently.
    EXPECT_EQ(multiply(LDBL_MIN, LDBL_MIN), 0);
}

TEST(FloatingArithmetic, TruncatesTowardZeroIntoThirtyTwoBits) {
    using namespace tolvane::calc;
    EXPECT_EQ(truncate(2147483647.9L), INT_MAX);
    EXPECT_EQ(truncate(-2147483648.9L), INT_MIN);
    EXPECT_EQ(truncate(-1.5L), -1);
    EXPECT_EQ(truncate(474.07L), 474);
    for (Extended bad : {2147483648.0L, -2147483649.0L, static_cast<Extended>(NAN), 1e30L}) {
        EXPECT_EQ(errorOf([&] { truncate(bad); }), "Invalid floating point operation") << bad;
    }
    EXPECT_EQ(intPart(-33.75L), -33);
    EXPECT_EQ(fracPart(-33.75L), -0.75L);
    EXPECT_EQ(fracPart(33.75L), 0.75L);
}

}  // namespace
