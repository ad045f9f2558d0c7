#pragma once

// A film's length on the command line: whole minutes, read as the window reads its length edit, or
// a time [H:]MM:SS, which a clip of less than a minute needs.

#include <cstdint>
#include <string_view>

namespace tolvane::cli {

// The length in seconds. Minutes are the window's integer text ("90", " +90 ", "$5A", "-90"); a
// time has unsigned fields, minutes and seconds below 60 and two digits of seconds ("1:32:10",
// "0:45"), and is trimmed like an integer text. Throws Error with the window's integer message
// for a bad number of minutes, or "'<text>' is not a valid time ([H:]MM:SS)".
std::int64_t lengthSeconds(std::string_view text);

}  // namespace tolvane::cli
