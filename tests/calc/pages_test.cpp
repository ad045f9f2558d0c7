// The page calculators against arithmetic done independently here: closed forms over the spinner
// ranges, and the preset heights against a division-free walk over the widths.

#include "calc/pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using namespace tolvane::calc;

// The caption the sweeps expect from videoRate: a positive rate followed by its unit, and for zero
// or below the page's message in place of a number.
std::string bitrateCaption(std::int64_t n) {
    return n > 0 ? std::to_string(n) + " Kbit/s" : "Its impossible!";
}

TEST(VideoRateSweep, AgreesWithTheClosedFormOverTheSpinnerRanges) {
    // Rows 21, 1 and 8 are none, 384 and 128 kbit/s; row 0 is 448.
    const std::array<std::array<std::int32_t, 3>, 3> streams{{{21, 21, 21}, {1, 8, 21}, {0, 0, 0}}};
    // Sum of each stream set's rates, taken from the row comment above: three of row 21 are 0,
    // rows 1, 8 and 21 are 384 + 128 + 0 = 512, and three of row 0 are 3 × 448 = 1344.
    const std::array<std::int64_t, 3> audioTotal{0, 512, 1344};
    for (std::size_t s = 0; s < streams.size(); ++s) {
        for (std::int64_t minutes = 1; minutes <= 240; ++minutes) {
            // Sizes step by 7, so 286 sizes from 1 to 1996 MB are checked for each length.
            for (std::int64_t size = 1; size <= 2000; size += 7) {
                VideoRateMemory memory;
                const VideoRateInput input{std::to_string(minutes), std::to_string(size), -1,
                                           streams[s], false};
                // The division truncates before the audio is taken off: 90 minutes and 700 MB with
                // the second set give 5734400 / 5400 = 1061, and 1061 - 512 is 549 kbit/s.
                const std::int64_t n = size * 1024 * 8 / (minutes * 60) - audioTotal[s];
                ASSERT_EQ(videoRate(input, memory, '.'), bitrateCaption(n))
                    << minutes << " min, " << size << " MB, streams " << s;
            }
        }
    }
}

TEST(DiskSpaceSweep, AgreesWithTheClosedFormOverTheSpinnerRanges) {
    const std::array<std::array<std::int32_t, 3>, 3> streams{{{21, 21, 21}, {1, 8, 21}, {0, 0, 0}}};
    const std::array<std::int64_t, 3> audioTotal{0, 512, 1344};
    for (std::size_t s = 0; s < streams.size(); ++s) {
        for (std::int64_t minutes = 1; minutes <= 240; ++minutes) {
            for (std::int64_t video = 10; video <= 6000; video += 30) {
                DiskSpaceMemory memory;
                const DiskSpaceInput input{std::to_string(minutes), std::to_string(video),
                                           streams[s]};
                // Total kbit/s times seconds over 8192 kbit per MB, truncated: 474 kbit/s for 90
                // minutes with no audio is 2559600 / 8192 = 312, while 10 kbit/s for one minute
                // gives 0 and so the message.
                const std::int64_t n = (audioTotal[s] + video) * minutes * 60 / 8192;
                const std::string expected =
                    n > 0 ? std::to_string(n) + " Mbyte" : std::string("Its impossible!");
                ASSERT_EQ(diskSpace(input, memory, '.'), expected)
                    << minutes << " min, " << video << " kbit/s, streams " << s;
            }
        }
    }
}

// Each preset as the frame's width to height; the table holds heights per width, so these are
// written the other way round on purpose.
struct Ratio {
    std::int64_t width, height;
};
// Indexed by the position given to aspectPreset, so the order has to follow the table's rows;
// position 1 is 4:3 and position 7 is 47:20, as the last test takes them.
constexpr std::array<Ratio, 8> ratios{
    {{5, 4}, {4, 3}, {3, 2}, {16, 9}, {9, 5}, {37, 20}, {2, 1}, {47, 20}}};

TEST(PresetHeightSweep, IsTheIntegerPartOfTheExactRatioForEveryWidthUpToTwoMillion) {
    constexpr std::int32_t lastWidth = 2000000;
    for (std::size_t p = 0; p < ratios.size(); ++p) {
        const auto preset = aspectPreset(static_cast<std::int32_t>(p));
        ASSERT_TRUE(preset);
        const auto [rw, rh] = ratios[p];
        // Walk the widths keeping height * rw <= width * rh < (height + 1) * rw by additions.
        std::int64_t height = 0, scaledWidth = 0, scaledHeight = 0, next = rw;
        // For 4:3 (rw 4, rh 3), width 1 leaves height 0 since next 4 > 3; width 2 makes
        // scaledWidth 6, so next 4 is passed, height becomes 1 and next 8, which is 2 × 3 / 4
        // truncated.
        for (std::int32_t width = 1; width <= lastWidth; ++width) {
            scaledWidth += rh;
            while (next <= scaledWidth) {
                ++height;
                scaledHeight = next;
                next += rw;
            }
            ASSERT_LE(scaledHeight, scaledWidth);
            // Reported by hand so the message carries the preset's text and both heights; FAIL
            // still ends the test at the first wrong width.
            if (presetHeight(width, *preset) != height) {
                FAIL() << preset->text << " width " << width << ": " << presetHeight(width, *preset)
                       << " instead of " << height;
            }
        }
    }
}

TEST(PresetHeight, TruncatesNegativeWidthsTowardZeroAndReachesTheEndsOfTheRange) {
    const auto fourThirds = *aspectPreset(1);
    const auto wide = *aspectPreset(7);
    EXPECT_EQ(presetHeight(-720, fourThirds), -540);
    // -721 × 3 / 4 is -540.75, which must come out -540, not -541.
    EXPECT_EQ(presetHeight(-721, fourThirds), -540);
    // 2147483647 × 3 and, below, -2147483648 × 20 overflow 32 bits, so these hold only if the
    // product is taken wider; the second is -42949672960 / 47 = -913822828.9, truncated toward
    // zero.
    EXPECT_EQ(presetHeight(2147483647, fourThirds), 1610612735);
    EXPECT_EQ(presetHeight(-2147483647 - 1, wide), -913822828);
}

}  // namespace
