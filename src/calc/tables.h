#pragma once

// The fixed tables behind the lists. A list stores its position, so the row order is part of the
// settings file format and must never change.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane::calc {

struct AudioRate {
    std::string_view text;
    std::int32_t kbps;
};

// One row per line, as the lists show them.
// clang-format off
inline constexpr std::array<AudioRate, 22> AudioRateTable{{
    {"448 kBit/s, Dolby Digital 5.1", 448},
    {"384 kBit/s, Dolby Digital 5.1", 384},
    {"192 kBit/s, Dolby Digital 2.1", 192},
    {"320 kBit/s, Stereo - 40kb/s", 320},
    {"256 kBit/s, Stereo - 32kb/s", 256},
    {"224 kBit/s, Stereo - 28kb/s", 224},
    {"192 kBit/s, Stereo - 24kb/s", 192},
    {"160 kBit/s, Stereo - 20kb/s", 160},
    {"128 kBit/s, Stereo - 16kb/s", 128},
    {"112 kBit/s, Stereo - 14kb/s", 112},
    {"96 kBit/s, Stereo - 12kb/s", 96},
    {"64 kBit/s, Mono - 8kb/s", 64},
    {"56 kBit/s, Mono - 7kb/s", 56},
    {"48 kBit/s, Mono - 6kb/s", 48},
    {"40 kBit/s, Mono - 5kb/s", 40},
    {"32 kBit/s, Mono - 4kb/s", 32},
    {"24 kBit/s, Mono - 3kb/s", 24},
    {"20 kBit/s, Mono - 3kb/s", 20},
    {"18 kBit/s, Mono - 3kb/s", 18},
    {"16 kBit/s, Mono - 2kb/s", 16},
    {"8 kBit/s, Mono - 1kb/s", 8},
    {"None Sound", 0},
}};
// clang-format on

// The first audio list of the DiskSpace page names its third row differently; the rate is the same.
inline constexpr std::size_t surroundRow = 2;
inline constexpr std::string_view surroundRowText = "192 kBit/s, Dolby Surnd 2.0";

enum class AudioList { Standard, Surround };

// The 22 item texts of an audio list, in row order.
std::array<std::string_view, AudioRateTable.size()> audioItems(AudioList list);

// kbit/s for a list position, or no value when the position is not a row (-1 included).
std::optional<std::int32_t> audioRate(std::int32_t position);

struct MediaPreset {
    std::string_view text;
    std::int32_t megabytes;
};

inline constexpr std::array<MediaPreset, 4> MediaPresetTable{{
    {"1 CD (74min)", 650},
    {"1 CD (80min)", 700},
    {"2 CD (2x74min)", 1300},
    {"2 CD (2x80min)", 1400},
}};

std::array<std::string_view, MediaPresetTable.size()> mediaItems();

// MB for a position of the media list, or no value when the position is not a row.
std::optional<std::int32_t> presetSize(std::int32_t position);

// Frame aspect ratios, width to height. The height for a width is width * heightNumerator /
// heightDenominator, worked out exactly: rounded decimal factors would make a whole height come out
// one pixel short.
struct AspectPreset {
    std::string_view text;
    std::int32_t heightNumerator;
    std::int32_t heightDenominator;
};

inline constexpr std::array<AspectPreset, 8> AspectPresetTable{{
    {"1.25 : 1", 4, 5},
    {"1.33 : 1 (4:3)", 3, 4},
    {"1.50 : 1 ", 2, 3},
    {"1.78 : 1 (16:9)", 9, 16},
    {"1.80 : 1", 5, 9},
    {"1.85 : 1", 20, 37},
    {"2.00 : 1", 1, 2},
    {"2.35 : 1", 20, 47},
}};

std::array<std::string_view, AspectPresetTable.size()> aspectItems();

// The preset of a list position, or no value when the position is not a row.
std::optional<AspectPreset> aspectPreset(std::int32_t position);

}  // namespace tolvane::calc
