#pragma once

// A film's length on the command line. The window's rules count whole seconds, and a fraction of
// a second counts as a whole one there, since a longer length gives a lower bitrate and so a file
// that still fits; the count of a whole file takes the length as it is, to the nanosecond.

#include <cstdint>
#include <string_view>

#include "cli/decimal.h"

namespace tolvane::cli {

// A length in nanoseconds, a fraction of one counting as a whole one.
struct Length {
    static constexpr std::int64_t perSecond = 1000000000;
    Wide nanoseconds = 0;

    // Whole seconds, a fraction of one counting as a whole one.
    std::int64_t wholeSeconds() const;
};

// The readers below, with the length as it is.
Length readLength(std::string_view text, char decimalSeparator);
Length readSeconds(std::string_view text, char decimalSeparator);

// --length, in whole seconds: whole minutes, read as the window reads its length edit ("90", " +90
// ", "$5A",
// "-90"), or a time [H:]MM:SS with a fraction of a second if any ("1:32:10", "0:45", "66:41",
// "0:01:35.000000"). A time has unsigned fields, two digits of seconds below 60, minutes below 60
// when hours are given, the fraction after a full stop or `decimalSeparator`; it is trimmed like
// an integer text. Throws Error with the window's integer message for a bad number of minutes,
// "'<text>' is not a valid time ([H:]MM:SS)", or, for a number with a fraction, a message that
// says minutes are whole and how to give seconds.
std::int64_t lengthSeconds(std::string_view text, char decimalSeparator);

// --seconds, in whole seconds: a number of seconds with a fraction if any, after a full stop or
// `decimalSeparator` ("95", "95.000000", as ffprobe writes a duration). Throws Error
// "'<text>' is no number of seconds (such as 95 or 95.5)".
std::int64_t secondsValue(std::string_view text, char decimalSeparator);

// The longest length: as many seconds as the longest length in minutes has.
inline constexpr std::int64_t longestSeconds = std::int64_t{2147483647} * 60;

}  // namespace tolvane::cli
