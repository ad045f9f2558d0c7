#pragma once

// The size to fill, as the targets people aim at are named: the window's whole MB of 1024 x 1024
// bytes by default, and any size with its unit, SI and binary kept apart (8MB, 25MB, 4.7GB, 25GB,
// 8000000B, 700MiB).

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/decimal.h"

namespace tolvane::cli {

struct Size {
    // A whole number of MB read as the window reads its custom size (it may be negative), when
    // the size was given so; the window's rules then apply in every respect.
    std::optional<std::int32_t> windowMegabytes;
    // The size in bytes, rounded down to a whole byte: a size to fill must not be overstepped.
    Wide bytes = 0;
};

// A whole number as the window reads it (" 700 ", "$2BC"), or a number with a fraction if any,
// after `decimalSeparator`, and a unit after it if any: B; kB, MB, GB, TB of 1000, 1000^2, ...
// bytes; KiB, MiB, GiB, TiB of 1024, 1024^2, ... bytes; none, the window's MB, which is a MiB.
// Throws Error "'<text>' is no size: ..." naming the forms.
Size readSize(std::string_view text, char decimalSeparator);

}  // namespace tolvane::cli
