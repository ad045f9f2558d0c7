#pragma once

// The number rules every page shares: integer and floating text, the number display and the
// checked floating arithmetic. Plain functions of their arguments; no locale, no global state.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tolvane::calc {

// The fixed messages of the floating arithmetic. Messages that carry an input text are built by
// the functions that raise them.
namespace messages {
inline constexpr std::string_view divisionByZero = "Floating point division by zero";
inline constexpr std::string_view overflow = "Floating point overflow";
inline constexpr std::string_view invalidOperation = "Invalid floating point operation";
}  // namespace messages

// Floating values are carried with a 64-bit significand. On x86-64 GCC that is long double.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit format with a 64-bit significand");

// Integer text: trimmed of every character with code 32 or less at both ends, then decimal with
// an optional sign or "$" and hexadecimal digits (a 32-bit two's-complement pattern).
// Throws Error("'<trimmed text>' is not a valid integer value").
std::int32_t parseInteger(std::string_view text);

// Floating text: spaces at both ends, optional sign, digits with an optional decimal separator,
// optional exponent. Throws Error("'<text as entered>' is not a valid floating point value").
Extended parseFloat(std::string_view text, char decimalSeparator);

// The decimal separator for a locale's decimal symbol of one character: the symbol when it is plain
// ASCII that cannot be taken for part of a number (a digit, a sign, the exponent letter, a blank),
// else a full stop. A symbol of more or fewer characters gives a full stop too.
char decimalSeparatorFor(char32_t symbol);

// The number display: 18 correctly rounded digits, rounded again to 15 with halves away from zero,
// trailing zeros dropped, plain for 0.0001 <= |value| < 1E15 and scientific otherwise.
std::string formatNumber(Extended value, char decimalSeparator);

// Checked arithmetic: an infinite result is "Floating point overflow", a NaN "Invalid floating
// point operation". Every computation that can leave the range passes through one of these.
Extended checked(Extended result);
Extended add(Extended a, Extended b);
Extended subtract(Extended a, Extended b);
Extended multiply(Extended a, Extended b);
// Adds "Floating point division by zero" for a non-zero number over zero.
Extended divide(Extended a, Extended b);

// Truncation toward zero into a signed 32-bit integer; outside that range the operation is
// invalid.
std::int32_t truncate(Extended x);

// Int(x): the integer part, truncated toward zero. Frac(x): x - Int(x), with the sign of x.
Extended intPart(Extended x);
Extended fracPart(Extended x);

}  // namespace tolvane::calc
